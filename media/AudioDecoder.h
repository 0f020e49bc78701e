// Decodes a whole audio file (MP3, Ogg Vorbis, FLAC, WAV and the other formats libsndfile
// reads) into PCM. Runtime failures come back as a message, never as a crash or a hang.
#pragma once

#include "media/PcmBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace media {

struct DecodeOptions {
    // Mix all channels into one while decoding.
    bool mono = false;
    // 1, 2 or 4: decode at the full, half or quarter sample rate, where that divides the rate
    // exactly and keeps at least 8 kHz (else the next smaller divisor: a 22.05 kHz file is
    // halved, an 8 kHz one kept). MP3 is decoded at that rate natively where the decoder offers
    // it (its own reduced-rate synthesis); everything else is decimated while decoding.
    int rateDivisor = 1;
    // Songs longer than this are refused as too large (also what a decode may produce).
    double maxSeconds = 3600.0;
    // Files larger than this are refused before anything is read.
    std::uint64_t maxFileBytes = std::uint64_t(1) << 30;
};

struct DecodeResult {
    PcmBuffer pcm;
    std::string error; // empty on success; otherwise one line naming the file and the fault
    bool ok() const { return error.empty(); }
};

// Receives a decode block by block, so that a consumer (the analysis) need not hold the song.
class PcmSink {
public:
    virtual ~PcmSink() = default;
    // Once, before the first block: the format of what follows, the frames the file declares
    // (0 when it does not say) and the song time of the first frame (`PcmBuffer::startMs`).
    virtual void begin(int sampleRate, int channels, std::uint64_t declaredFrames,
                       double startMs) = 0;
    virtual void add(const float* samples, std::size_t frames) = 0;
};

class AudioDecoder {
public:
    // Decodes `path` completely. On failure `pcm` is empty and `error` says why: missing,
    // not a regular file, empty, too large, not audio, truncated or undecodable.
    // MP3 goes through libmpg123 (gapless: encoder delay and padding removed), Ogg through
    // libavcodec (faster than libvorbis), everything else through libsndfile. Thread-safe: no
    // shared state.
    static DecodeResult decodeFile(const std::string& path, const DecodeOptions& options = {});
    // The same decode handed to `sink` block by block, with the same checks; returns the error
    // (empty on success). After an error the blocks already given are to be discarded.
    static std::string decodeInto(const std::string& path, const DecodeOptions& options,
                                  PcmSink& sink);
};

} // namespace media
