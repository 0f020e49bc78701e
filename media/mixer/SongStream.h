// The song of a play as the mixer reads it: interleaved stereo at the mixer's rate, decoded,
// spread to stereo and resampled block by block as it is played, so that memory does not grow
// with the song's length.
#pragma once

#include "media/PcmBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

class SongStream {
public:
    static constexpr int kChannels = 2;

    virtual ~SongStream() = default;
    SongStream(const SongStream&) = delete;
    SongStream& operator=(const SongStream&) = delete;

    // Opens `path` for playing at `sampleRate`. Null on failure, with `error` naming the file
    // and the cause. The file is read as it plays; damage found later ends the song there.
    static std::unique_ptr<SongStream> open(const std::string& path, int sampleRate,
                                            std::string& error);
    // A sound already in memory (stereo at the mixer's rate).
    static std::unique_ptr<SongStream> fromBuffer(std::shared_ptr<const PcmBuffer> sound);

    // Frames of the song: exact once ended(); before, the length the file declares, or more
    // when the song has already played past that.
    uint64_t lengthFrames() const;
    // True once every frame has been read.
    bool ended() const { return m_ended; }
    // Frames read since the start.
    uint64_t position() const { return m_position; }

    // Reads up to `frames` stereo frames into `out`; fewer only at the end of the song.
    std::size_t read(float* out, std::size_t frames);
    // Back to the start. False when the file can no longer be read: the song is then empty.
    bool rewind();
    // Reads and drops up to `frames` frames (a seek: decoders here read forward only); the
    // frames dropped.
    uint64_t skip(uint64_t frames);

protected:
    SongStream() = default;
    // Produces up to `frames` frames; fewer only at the end.
    virtual std::size_t produce(float* out, std::size_t frames) = 0;
    virtual bool restart() = 0;
    // The expected length before the end is reached, frames.
    virtual uint64_t declaredFrames() const = 0;

private:
    // Makes sure a few frames are decoded ahead, so that the end is known as soon as the last
    // frame has been read.
    void lookAhead();

    uint64_t m_position = 0;
    bool m_ended = false;
    std::vector<float> m_ahead; // frames produced but not yet read
    std::size_t m_aheadAt = 0;  // frames of m_ahead already read
};

} // namespace media
