// The desktop game's small services: the headless audio pace and the data and music folders.
#include "media/mixer/Mixer.h"
#include "platform/desktop/audio/NullAudioDevice.h"
#include "platform/desktop/audio/SdlAudioDevice.h"
#include "platform/desktop/host/DataPaths.h"
#include "tests/media/AudioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

TEST(NullAudioDevice, VirtualPacePullsExactlyTheFramesOfTheTimeGivenWithNoFractionLost) {
    media::Mixer mixer(44100);
    auto song = std::make_shared<media::PcmBuffer>();
    song->sampleRate = 44100;
    song->channels = 2;
    song->samples.assign(44100 * 2 * 4, 0.1f);
    mixer.loadSong(song);
    mixer.setOutputLatency(0.5); // a null device hears at once
    desktop::NullAudioDevice device(mixer, desktop::NullAudioDevice::Pace::Virtual);
    EXPECT_EQ(mixer.outputLatency(), 0.0);
    mixer.playSong();
    for (int i = 0; i < 60; ++i) {
        device.advance(1.0 / 60.0); // 735 frames each
    }
    EXPECT_EQ(device.framesPulled(), 44100u);
    EXPECT_NEAR(mixer.songPosition(), 1.0, 1e-9);
    // Frame lengths that are no whole number of samples still add up exactly.
    for (int i = 0; i < 7; ++i) {
        device.advance(1.0 / 7.0);
    }
    EXPECT_EQ(device.framesPulled(), 88200u);
    device.advance(0.0);
    device.advance(-1.0);
    EXPECT_EQ(device.framesPulled(), 88200u);
}

TEST(NullAudioDevice, RealTimePaceNeverRunsAheadOfTheWallClock) {
    media::Mixer mixer(44100);
    desktop::NullAudioDevice device(mixer, desktop::NullAudioDevice::Pace::RealTime);
    device.advance(10.0); // ignored: the thread sets the pace
    EXPECT_EQ(device.framesPulled(), 0u);
    const auto begin = std::chrono::steady_clock::now();
    device.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    device.stop();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // It consumes sound as it would be heard: some, and never ahead of the wall clock.
    EXPECT_GT(device.framesPulled(), 0u);
    EXPECT_LE(double(device.framesPulled()), elapsed * 44100.0 + 1.0);
}

// Sets an environment variable for one test, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(DataPaths, OptionThenXdgThenHome) {
    media::test::TempDir home;
    ScopedEnv h("HOME", home.file("").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv music("XDG_MUSIC_DIR", nullptr);
        EXPECT_EQ(desktop::DataPaths::dataDir(""), home.file(".local/share/fallbeat"));
        EXPECT_EQ(desktop::DataPaths::musicDir(""), home.file("Music"));
        // The user-dirs file of the desktop session names the music folder.
        std::filesystem::create_directories(home.file(".config"));
        media::test::writeText(home.file(".config/user-dirs.dirs"),
                               "# comment\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n");
        EXPECT_EQ(desktop::DataPaths::musicDir(""), home.file("Musik"));
    }
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data/");
    ScopedEnv music("XDG_MUSIC_DIR", "/xdg/music");
    EXPECT_EQ(desktop::DataPaths::dataDir(""), "/xdg/data/fallbeat");
    EXPECT_EQ(desktop::DataPaths::musicDir(""), "/xdg/music");
    EXPECT_EQ(desktop::DataPaths::dataDir("/opt/d/"), "/opt/d");
    EXPECT_EQ(desktop::DataPaths::musicDir("songs"), "songs");
}

// An installed program (<prefix>/bin) finds <prefix>/share/fallbeat before $FALLBEAT_ROOT and the
// source tree; a folder there without res/ is not a package.
TEST(DataPaths, PackageBesideTheProgramThenVariableThenSourceTree) {
    using desktop::DataPaths;
    media::test::TempDir prefix;
    std::filesystem::create_directories(prefix.file("bin"));
    std::filesystem::create_directories(prefix.file("share/fallbeat"));
    const std::string bin = prefix.file("bin");
    EXPECT_EQ(DataPaths::choosePackageRoot(bin, "/env/root", "/src"), "/env/root");
    EXPECT_EQ(DataPaths::choosePackageRoot(bin, "", "/src"), "/src");
    std::filesystem::create_directories(prefix.file("share/fallbeat/res"));
    const std::string installed =
        std::filesystem::weakly_canonical(prefix.file("share/fallbeat")).string();
    EXPECT_EQ(DataPaths::choosePackageRoot(bin, "/env/root", "/src"), installed);
    EXPECT_EQ(DataPaths::choosePackageRoot(bin + "/", "", "/src"), installed);
    EXPECT_EQ(DataPaths::choosePackageRoot("", "/env/root", "/src"), "/env/root");
    // The running test program lives in the build tree, where no package is installed.
    EXPECT_FALSE(DataPaths::programDir().empty());
    EXPECT_TRUE(std::filesystem::exists(DataPaths::programDir() + "/tests_desktop_host"));
}

} // namespace

namespace {

// SDL's own "dummy" driver consumes audio in real time without a sound card, so the SDL device
// path (open, callback pulling the mixer, latency) is exercised everywhere.
TEST(SdlAudioDevice, CallbackPullsTheMixerAndTheLatencyComesFromTheBuffer) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    media::Mixer mixer(44100);
    auto song = std::make_shared<media::PcmBuffer>();
    song->sampleRate = 44100;
    song->channels = 2;
    song->samples.assign(44100 * 2 * 10, 0.1f);
    mixer.loadSong(song);
    std::string error;
    std::unique_ptr<desktop::SdlAudioDevice> device = desktop::SdlAudioDevice::open(mixer, error);
    if (!device) {
        GTEST_SKIP() << "SDL cannot open even its dummy audio driver: " << error;
    }
    EXPECT_GT(device->latency(), 0.0);
    EXPECT_LT(device->latency(), 0.2);
    EXPECT_EQ(mixer.outputLatency(), device->latency());
    mixer.playSong();
    device->start();
    for (int i = 0; i < 200 && mixer.songFramesPlayed() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    device->stop();
    EXPECT_GT(mixer.songFramesPlayed(), 0u) << "the callback thread pulled the song";
}

} // namespace
