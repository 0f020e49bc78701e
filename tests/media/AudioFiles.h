// Test helpers: synthetic signals written to WAV, FLAC, Ogg Vorbis or MP3 with libsndfile.
#pragma once

#include <string>
#include <vector>

namespace media::test {

// A folder under the system temp dir, removed with its files on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Interleaved stereo sine of `seconds` at `hz`, amplitude 0.5.
std::vector<float> sine(int rate, int channels, double seconds, double hz);

// Short noise bursts (2 ms attack, 30 ms decay) at the given times over a quiet floor.
std::vector<float> clicks(int rate, double seconds, const std::vector<double>& timesMs);

// Writes `samples` with the format given by the extension (.wav, .flac, .ogg, .mp3).
// Returns false (and fails the current test) when libsndfile cannot write it.
bool writeAudio(const std::string& path, const std::vector<float>& samples, int rate, int channels);

// A 16-bit FLAC file of `samples` with title and artist comments (false when it cannot be written).
bool writeTaggedFlac(const std::string& path, const std::vector<float>& samples, int rate,
                     int channels, const char* title, const char* artist);

// Keeps the first `share` (0..1) of the bytes of `path`.
void truncateFile(const std::string& path, double share);

void writeText(const std::string& path, const std::string& text);

} // namespace media::test
