// An open audio file read block by block: what each decoder offers, so that a whole-file decode
// and a streaming player share one reader per format.
#pragma once

#include "media/AudioDecoder.h"

#include <cstddef>
#include <memory>
#include <string>

namespace media {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    // The length the file declares, in frames at sampleRate(); 0 when it does not say.
    long long declaredFrames() const { return m_declared; }
    // Frames the length check may miss by (rounding in a tag, a codec's last block).
    long long lengthSlack() const { return m_slack; }
    // What the decoder already did natively: mixed to one channel, rate divided by this.
    bool mixedToMono() const { return m_mono; }
    int reducedBy() const { return m_reducedBy; }
    // The song time of the first frame read, ms: the part of a codec's delay (or of the shift of
    // a reduced-rate synthesis) that is less than a frame at sampleRate(), after the decoder has
    // dropped the whole frames of it. 0 for an exact decode.
    double startMs() const { return m_startMs; }

    // Reads up to `frames` interleaved frames into `out`. Returns 0 at the end of the stream,
    // or when it could not go on: then damage() says why.
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    const std::string& damage() const { return m_damage; }

protected:
    AudioSource() = default;

    int m_rate = 0;
    int m_channels = 0;
    long long m_declared = 0;
    long long m_slack = 0;
    bool m_mono = false;
    int m_reducedBy = 1;
    double m_startMs = 0.0;
    std::string m_damage;
};

// What a decoder may do natively while it decodes (the rest is done on its output).
struct SourceRequest {
    bool mono = false;
    int rateDivisor = 1; // 1, 2 or 4
};

// The decoders, one per file. Each returns null with `error` set (the cause only, without the
// file name) when the file cannot be opened as its format.
std::unique_ptr<AudioSource> openMpegSource(const std::string& path, const SourceRequest& request,
                                            std::string& error);
// Null with an empty `error` when libavformat is not installed: use libsndfile instead.
std::unique_ptr<AudioSource> openOggSource(const std::string& path, std::string& error);
// `sniffed`: the file's first bytes named a format libsndfile reads (else it is a last try).
std::unique_ptr<AudioSource> openSndfileSource(const std::string& path, bool sniffed,
                                               std::string& error);

// Checks that `path` is a readable regular file within the size limit, recognises its format
// and opens the decoder for it. Null on failure, with `error` naming the file and the cause.
std::unique_ptr<AudioSource> openAudioSource(const std::string& path, const DecodeOptions& options,
                                             const SourceRequest& request, std::string& error);

// The checks after a whole stream has been read (`decoded` frames at the source's rate): nothing
// decoded, a length well short of the declared one, damage. Empty when all is well, else one
// line naming the file and the cause.
std::string finishDecode(const std::string& path, long long decoded, const AudioSource& source);

// The divisor (1, 2 or 4, at most `requested`) that the analysis applies to a file at `rate`:
// the largest that divides the rate exactly and keeps at least 8 kHz.
int effectiveRateDivisor(int rate, int requested);

} // namespace media
