// A song's preview for the song list: its loudest stretch, cut out as a clip that fades in and
// out, for the mixer's preview voice.
#pragma once

#include "media/PcmBuffer.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace media {

struct PreviewClip {
    std::shared_ptr<PcmBuffer> clip; // stereo at the mixer's rate; null on failure
    double startSeconds = 0.0;       // where in the song it was cut
};

// The start (seconds) of the loudest `seconds` of a song whose energy per block of
// `blockSeconds` is `energy`: the window of the largest summed energy, the earliest on a tie;
// 0 when the song is no longer than the window.
double loudestStart(const std::vector<double>& energy, double blockSeconds, double seconds);

// Reads `path` once quickly (mono, reduced rate) for its loudness, then cuts its loudest
// `seconds` at `sampleRate` with fades of `fadeSeconds` at both ends. `cancel`, when set, stops
// it early (a newer preview was asked for): the clip is then null. Any thread.
PreviewClip makePreviewClip(const std::string& path, int sampleRate, double seconds,
                            double fadeSeconds, std::string& error,
                            const std::atomic<bool>* cancel = nullptr);

} // namespace media
