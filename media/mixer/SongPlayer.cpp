// The host's song and preview on the mixer.
#include "media/mixer/SongPlayer.h"

#include "engine/base/Log.h"
#include "media/mixer/Mixer.h"
#include "media/mixer/SongPreview.h"
#include "media/mixer/SongStream.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace media {

namespace {
// A preview is the song's loudest 15 s, fading in and out over 0.8 s.
constexpr double kPreviewSeconds = 15.0;
constexpr double kPreviewFadeSeconds = 0.8;
} // namespace

// The cut's thread uses this object through its captured pointer, and a std::thread destroyed
// while still joinable ends the program. Raising the flag first keeps the join short.
SongPlayer::~SongPlayer() {
    m_previewCancel = true;
    waitForPreview();
}

void SongPlayer::open(const std::string& file, const std::string& url) {
    m_stopped = false;
    // Stands for an empty `file`, where SongStream::open is not called and would leave no cause to
    // log.
    std::string error = "no such file";
    std::unique_ptr<SongStream> song =
        file.empty() ? nullptr : SongStream::open(file, m_mixer.sampleRate(), error);
    if (!song) {
        engine::logError("%s: cannot open the song %s: %s", m_logName.c_str(), url.c_str(),
                         error.c_str());
        m_mixer.unloadSong();
        // An empty path is how seek() knows that no song is open.
        m_songPath.clear();
        return;
    }
    m_songPath = file;
    m_mixer.loadSong(std::move(song));
}

void SongPlayer::play() {
    if (!m_stopped && !m_mixer.isSongEnded()) {
        m_mixer.playSong();
    }
}

void SongPlayer::pause() {
    m_mixer.pauseSong();
}

void SongPlayer::stop() {
    // Kept apart from the mixer's own state so that a later play() does nothing until open() or
    // reset() clears it.
    m_stopped = true;
    m_mixer.stopSong();
}

bool SongPlayer::ended() const {
    return m_mixer.isSongEnded();
}

double SongPlayer::duration() const {
    return m_mixer.songDuration();
}

double SongPlayer::position() const {
    return m_mixer.songPosition();
}

void SongPlayer::setRate(int percent) {
    // Out-of-range requests are pulled in, not refused: 250 becomes 2.0 and 10 becomes 0.5.
    m_mixer.setSongRate(std::clamp(percent, 50, 200) / 100.0);
}

int SongPlayer::rate() const {
    // Rounds because the factor is a binary fraction: 0.57 * 100.0 falls just below 57, and a
    // plain cast would report 56.
    return static_cast<int>(std::lround(m_mixer.songRate() * 100.0));
}

void SongPlayer::seek(int ms) {
    if (m_songPath.empty()) {
        return;
    }
    std::string error;
    // A second stream is opened and moved to the target before the mixer hears of it, so a failure
    // here leaves the current song as it was.
    std::unique_ptr<SongStream> song = SongStream::open(m_songPath, m_mixer.sampleRate(), error);
    if (!song) {
        engine::logError("%s: cannot seek the song %s", m_logName.c_str(), error.c_str());
        return;
    }
    const double seconds = std::max(0, ms) / 1000.0;
    // Everything before the target is decoded and dropped, so a late seek costs more than an early
    // one. 1500 ms at 48000 Hz skips 72000 frames.
    song->skip(static_cast<std::uint64_t>(seconds * m_mixer.sampleRate()));
    m_mixer.seekSong(std::move(song), seconds);
}

void SongPlayer::waitForPreview() {
    if (m_previewThread.joinable()) {
        m_previewThread.join();
    }
}

void SongPlayer::playPreview(const std::string& file, const std::string& url) {
    // The order matters: cancel, join, then clear the flag. Cleared before the join, the old cut
    // would run to its end, and assigning a new thread over a joinable one ends the program.
    m_previewCancel = true;
    waitForPreview();
    m_previewCancel = false;
    std::uint64_t request = 0;
    {
        const std::lock_guard<std::mutex> lock(m_previewMutex);
        request = ++m_previewRequest;
    }
    if (file.empty()) {
        engine::logWarning("%s: no preview of %s: no such file", m_logName.c_str(), url.c_str());
        return;
    }
    // `file` and `request` are captured by value because the thread runs on after this call
    // returns.
    m_previewThread = std::thread([this, file, request] {
        std::string error;
        PreviewClip clip = makePreviewClip(file, m_mixer.sampleRate(), kPreviewSeconds,
                                           kPreviewFadeSeconds, error, &m_previewCancel);
        // Held from the request check through the start of the clip. A stopPreview() therefore
        // comes either before the check, which makes the request stale, or after the start, which
        // it then ends.
        const std::lock_guard<std::mutex> lock(m_previewMutex);
        if (request != m_previewRequest) {
            return; // a newer preview, or a stop, came meanwhile
        }
        if (!clip.clip) {
            // A cancelled cut can come back with neither clip nor error, which is no failure to
            // log.
            if (!error.empty()) {
                engine::logWarning("%s: no preview: %s", m_logName.c_str(), error.c_str());
            }
            return;
        }
        m_previewStart = clip.startSeconds;
        m_mixer.playPreview(std::move(clip.clip), kPreviewFadeSeconds);
    });
}

void SongPlayer::stopPreview() {
    // The flag ends a cut still at work, and the new request number discards one already finished
    // but not yet handed over. Nothing is joined, so the caller does not wait for the decoder.
    m_previewCancel = true;
    const std::lock_guard<std::mutex> lock(m_previewMutex);
    ++m_previewRequest;
    m_mixer.stopPreview(kPreviewFadeSeconds);
}

void SongPlayer::reset() {
    m_previewCancel = true;
    // Once joined, no cut can start a preview after the mixer has been cleared below.
    waitForPreview();
    {
        const std::lock_guard<std::mutex> lock(m_previewMutex);
        ++m_previewRequest;
    }
    m_mixer.stopPreview(0.0);
    m_mixer.unloadSong();
    m_mixer.setSongRate(1.0);
    m_songPath.clear();
    m_stopped = false;
}

} // namespace media
