// While the host pulls the library's sound, the game's song player calls reach the library's
// mixer through the library's host backend, every other host call the host itself.
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "engine/host/HostCall.h"
#include "engine/host/NativeHostRegistry.h"
#include "media/mixer/Mixer.h"
#include "platform/android/LibraryHostBackend.h"
#include "platform/android/MixerSongPlayer.h"
#include "tests/media/AudioFiles.h"
#include "tests/support/FakeHost.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using android_app::LibraryHostBackend;
using android_app::MixerSongPlayer;

// Joins the pieces a song call passes through: Lumo_MusicManager calls HostCall, whose backend is
// the library's, and that answers from a player registered in backend.own() or passes the call to
// the fake host. Each test registers its own player over the shared mixer.
class LibrarySongPlayer : public ::testing::Test {
protected:
    // The fake host answers 42.0 for the song's time, a value no song here reaches, so the number
    // alone tells which player replied.
    LibrarySongPlayer() : host(kLumoHostActivityClassPath) {
        host.defineDefaults(kLumoHostActivityMethods);
        host.defineDefaults(kLumoHostActivityPlaybackMethods);
        host.define("getMusicCurTimes", "()D", engine::HostValue::ofDouble(42.0));
        engine::HostCall::setBackend(&backend);
    }
    // HostCall holds a pointer to the backend member. The destructor's body runs before members
    // are destroyed, so the pointer is cleared while it is still valid.
    ~LibrarySongPlayer() override { engine::HostCall::setBackend(nullptr); }

    // Stands in for the audio device: the mixer's song time moves on by the frames pulled, and the
    // samples are dropped. Two floats a frame, as the sound is stereo.
    void pull(std::size_t frames) {
        std::vector<float> buffer(frames * 2);
        mixer.pull(buffer.data(), frames);
    }

    testing_support::FakeHost host;
    LibraryHostBackend backend{engine::NativeHostRegistry::shared()};
    media::Mixer mixer{44100};
    media::test::TempDir dir;
};

// Follows one song from loading to its end, a stop, a failed load and the player's removal.
TEST_F(LibrarySongPlayer, SongCallsReachTheMixerOthersTheHostUntilItIsUnregistered) {
    using namespace media::test;
    // One second of stereo sound, so 44100 frames reach its end.
    ASSERT_TRUE(writeAudio(dir.file("song.wav"), sine(44100, 2, 1.0, 220.0), 44100, 2));
    MixerSongPlayer player(mixer);
    player.registerIn(backend.own());

    Lumo_MusicManager::initPlayerWithURL(dir.file("song.wav").c_str());
    Lumo_MusicManager::playMusic();
    pull(4410);
    // 4410 frames at 44100 a second are 0.1 s.
    EXPECT_NEAR(Lumo_MusicManager::getMusicCurTimes(), 0.1, 1e-9);
    EXPECT_NEAR(Lumo_MusicManager::getMusicTimes(), 1.0, 1e-9);
    // The mixer's player does not take this call, so it goes on to the host. Its being the sole
    // recorded name proves that the calls before it stayed in the library.
    Lumo_MusicManager::resetMusicData();
    EXPECT_EQ(host.callNames(), std::vector<std::string>{"resetMusicData"})
        << "the host's player is never called";

    // The end of a song, and a stop, are not undone by the play call of a return to the
    // foreground.
    for (int i = 0; i < 10; ++i) {
        // With the first pull this makes 11 * 4410 = 48510 frames, past the song's 44100.
        pull(4410);
    }
    EXPECT_TRUE(Lumo_MusicManager::isMusicPlayEnd());
    Lumo_MusicManager::playMusic();
    EXPECT_TRUE(Lumo_MusicManager::isMusicPlayEnd());
    Lumo_MusicManager::stopMusic();
    Lumo_MusicManager::playMusic();
    pull(4410);
    // The pull after the stop would have moved a playing song to 0.1 s.
    EXPECT_EQ(Lumo_MusicManager::getMusicCurTimes(), 0.0);

    // Capturing starts here so that the count below covers the failed load alone.
    testing_support::LogCapture log;
    Lumo_MusicManager::initPlayerWithURL("res/music/nowhere.mp3");
    // A failed load also drops the song that was loaded before it.
    EXPECT_FALSE(mixer.hasSong());
    EXPECT_EQ(log.count("native: cannot open the song res/music/nowhere.mp3: no such file"), 1)
        << "the cause is logged";

    player.unregister();
    EXPECT_EQ(Lumo_MusicManager::getMusicCurTimes(), 42.0) << "the host's player again";
}

TEST_F(LibrarySongPlayer, RateSeekAndPreviewAreTheLibrarysMixersToo) {
    using namespace media::test;
    ASSERT_TRUE(writeAudio(dir.file("song.wav"), sine(44100, 2, 3.0, 330.0), 44100, 2));
    MixerSongPlayer player(mixer);
    player.registerIn(backend.own());

    // The rate can be set before a song is loaded. It goes back to 1.0 below so that pulled frames
    // and song time match again.
    Lumo_MusicManager::setMusicRate(1.5);
    EXPECT_DOUBLE_EQ(Lumo_MusicManager::getMusicRate(), 1.5);
    EXPECT_DOUBLE_EQ(mixer.songRate(), 1.5);
    Lumo_MusicManager::setMusicRate(1.0);
    Lumo_MusicManager::initPlayerWithURL(dir.file("song.wav").c_str());
    Lumo_MusicManager::playMusic();
    pull(4410);
    Lumo_MusicManager::seekMusic(2.0);
    // The seek shows in the clock at once, without a pull.
    EXPECT_NEAR(Lumo_MusicManager::getMusicCurTimes(), 2.0, 1e-9);
    pull(4410);
    EXPECT_NEAR(Lumo_MusicManager::getMusicCurTimes(), 2.1, 1e-9) << "played on from the seek";

    // The preview is cut on its own thread, then sounds on the mixer; a stop fades it out.
    Lumo_MusicManager::playPreview(dir.file("song.wav"));
    // Waits up to 500 * 10 ms = 5 s for the cutting thread and goes on as soon as the preview
    // plays.
    for (int i = 0; i < 500 && !mixer.isPreviewPlaying(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(mixer.isPreviewPlaying());
    Lumo_MusicManager::stopPreview();
    // The fade advances with the pulled frames, so the preview would not end without a pull; one
    // second is enough for it.
    pull(44100);
    EXPECT_FALSE(mixer.isPreviewPlaying());
    player.reset();
    EXPECT_FALSE(mixer.hasSong());
    EXPECT_DOUBLE_EQ(mixer.songRate(), 1.0);
    EXPECT_TRUE(host.callNames().empty()) << "nothing of it reached the host";
}

} // namespace
