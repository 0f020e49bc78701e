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

// Short noise bursts (a linear attack of `attackMs`, 30 ms decay) at the given times over a quiet
// floor; each begins at the sample floor(time * rate / 1000).
std::vector<float> clicks(int rate, double seconds, const std::vector<double>& timesMs,
                          double attackMs = 2.0);

// Writes `samples` with the format given by the extension (.wav, .flac, .ogg, .mp3).
// Returns false (and fails the current test) when libsndfile cannot write it.
bool writeAudio(const std::string& path, const std::vector<float>& samples, int rate, int channels);

// A 16-bit FLAC file of `samples` with title and artist comments (false when it cannot be written).
bool writeTaggedFlac(const std::string& path, const std::vector<float>& samples, int rate,
                     int channels, const char* title, const char* artist);

// Removes the encoder's Info (or Xing) frame from the start of an MP3 file, as an encoder told
// not to write it (`lame -t`) or one at a bitrate too low for it leaves the file: the decoder
// then knows nothing of the codec's delay. False (and a failure) when the file has no such frame.
bool removeMp3InfoFrame(const std::string& path);

// Keeps the first `share` (0..1) of the bytes of `path`.
void truncateFile(const std::string& path, double share);

void writeText(const std::string& path, const std::string& text);

} // namespace media::test
