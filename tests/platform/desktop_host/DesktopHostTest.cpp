// The desktop host through the native registry, as the game reaches it: music library scan,
// analysis and its cache, leaderboard, song player and back key.
#include "platform/desktop/host/DesktopHost.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/base/Lifetime.h"
#include "engine/host/NativeHostRegistry.h"
#include "media/Timing.h"
#include "media/mixer/Mixer.h"
#include "platform/desktop/host/AnalysisCache.h"
#include "platform/desktop/host/TitleCollator.h"
#include "platform/history/Leaderboard.h"
#include "tests/media/AudioFiles.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

namespace {

using engine::HostValue;
using media::test::TempDir;

std::string joined(const testing_support::LogCapture& log) {
    std::string out;
    for (const std::string& t : log.texts()) {
        out += t + "\n";
    }
    return out;
}

bool has(const testing_support::LogCapture& log, const std::string& part) {
    return joined(log).find(part) != std::string::npos;
}

class DesktopHostTest : public ::testing::Test {
protected:
    DesktopHostTest() : mixer(44100) {
        std::filesystem::create_directories(music.file("album/disc"));
        desktop::DesktopHostConfig config;
        config.dataDir = data.file("fallbeat");
        config.musicDir = music.file("");
        config.confirmQuit = [this] {
            ++asked;
            return answer;
        };
        config.quit = [this] { ++quits; };
        config.showLeaderboards = [this](const std::string& t) { shown = t; };
        config.collationLocale = "root"; // the same order whatever the machine's language
        host = std::make_unique<desktop::DesktopHost>(mixer, config);
        host->registerMethods(registry);
    }

    std::optional<HostValue> call(const char* name, const char* signature,
                                  std::vector<HostValue> args = {}) {
        auto sig = engine::HostSignature::parse(signature);
        auto method = registry.findStaticMethod(kLumoHostActivityClassPath, name, *sig);
        EXPECT_TRUE(method) << name << " " << signature;
        if (!method) {
            return std::nullopt;
        }
        return method->call(args);
    }
    std::vector<std::string> strings(const char* name) {
        auto v = call(name, "()[Ljava/lang/String;");
        return v && v->stringArray() ? *v->stringArray() : std::vector<std::string>{};
    }
    std::vector<int32_t> ints(const char* name) {
        auto v = call(name, "()[I");
        return v && v->intArray() ? *v->intArray() : std::vector<int32_t>{};
    }
    void process(const std::string& path) {
        call("processMusicFile", "(Ljava/lang/String;)V", {HostValue::ofString(path)});
    }

    TempDir music;
    TempDir data;
    media::Mixer mixer;
    engine::NativeHostRegistry registry;
    std::unique_ptr<desktop::DesktopHost> host;
    int asked = 0;
    int quits = 0;
    bool answer = false;
    std::string shown;
};

// What the game finds: every method it calls (and the optional playback ones), under its exact
// signature, while the host lives; once it is gone, nothing of it (a call then finds no method
// instead of a destroyed host).
TEST_F(DesktopHostTest, RegistersEveryListedMethodAndLeavesNoneWhenDestroyed) {
    auto registered = [this](const auto& methods, bool expected) {
        for (const Lumo_HostMethodInfo& m : methods) {
            EXPECT_EQ(registry.contains(kLumoHostActivityClassPath, m.name, m.signature), expected)
                << m.name;
        }
    };
    registered(kLumoHostActivityMethods, true);
    registered(kLumoHostActivityPlaybackMethods, true);
    host.reset();
    registered(kLumoHostActivityMethods, false);
    registered(kLumoHostActivityPlaybackMethods, false);
    EXPECT_EQ(registry.size(), 0u) << "nothing else left behind";
}

TEST_F(DesktopHostTest, SortTitlesOrdersByTheCollationWithAccentsAmongTheirLetters) {
    // What the game hands over: titles without their leading article.
    const std::vector<std::string> titles = {"Z\u0142ota \u0141\u00F3d\u017A",
                                             "\u00C9mile's Waltz",
                                             "zebra",
                                             "Ending",
                                             "Song 10",
                                             "song 2",
                                             "Eagle",
                                             "\u00E9mile's Waltz",
                                             "Apple"};
    const auto order =
        call("sortTitles", "([Ljava/lang/String;)[I", {HostValue::ofStringArray(titles)});
    ASSERT_TRUE(order && order->intArray());
    std::vector<std::string> sorted;
    for (int32_t i : *order->intArray()) {
        sorted.push_back(titles.at(std::size_t(i)));
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"Apple", "Eagle", "\u00E9mile's Waltz",
                                                "\u00C9mile's Waltz", "Ending", "song 2", "Song 10",
                                                "zebra", "Z\u0142ota \u0141\u00F3d\u017A"}));
    const auto none = call("sortTitles", "([Ljava/lang/String;)[I", {HostValue::ofStringArray({})});
    ASSERT_TRUE(none && none->intArray());
    EXPECT_TRUE(none->intArray()->empty());
}

TEST(TitleCollatorTest, FollowsTheLanguageOfTheLocaleAndReadsItFromTheEnvironment) {
    const std::vector<std::string> titles = {"\u00D6l", "Zebra", "Oak"};
    auto sorted = [&](const std::string& locale) {
        std::vector<std::string> out;
        for (int32_t i : desktop::TitleCollator::create(locale)->order(titles)) {
            out.push_back(titles[std::size_t(i)]);
        }
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(sorted("root"), (Texts{"Oak", "\u00D6l", "Zebra"}));
    EXPECT_EQ(sorted("sv_SE"), (Texts{"Oak", "Zebra", "\u00D6l"})) << "\u00D6 after Z in Swedish";

    struct Env {
        const char* lcAll;
        const char* lang;
        const char* locale;
    };
    const char* savedAll = std::getenv("LC_ALL");
    const char* savedCollate = std::getenv("LC_COLLATE");
    const char* savedLang = std::getenv("LANG");
    const std::string keepAll = savedAll ? savedAll : "";
    const std::string keepCollate = savedCollate ? savedCollate : "";
    const std::string keepLang = savedLang ? savedLang : "";
    unsetenv("LC_COLLATE");
    for (const Env& e : {Env{"", "pl_PL.UTF-8", "pl_PL"}, Env{"sv_SE.utf8@euro", "pl_PL", "sv_SE"},
                         Env{"C", "pl_PL", ""}, Env{"", "POSIX", ""}, Env{"", "", ""}}) {
        setenv("LC_ALL", e.lcAll, 1);
        setenv("LANG", e.lang, 1);
        EXPECT_EQ(desktop::TitleCollator::userLocale(), e.locale) << e.lcAll << " " << e.lang;
    }
    auto restore = [](const char* name, const char* saved, const std::string& value) {
        if (saved != nullptr) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    };
    restore("LC_ALL", savedAll, keepAll);
    restore("LC_COLLATE", savedCollate, keepCollate);
    restore("LANG", savedLang, keepLang);
}

TEST_F(DesktopHostTest, LibraryScanListsAudioByTitleAndSkipsTextAndBrokenFiles) {
    using namespace media::test;
    const auto tone = sine(44100, 2, 1.5, 440.0);
    ASSERT_TRUE(writeAudio(music.file("zebra.wav"), tone, 44100, 2));
    ASSERT_TRUE(writeAudio(music.file("album/Bravo.ogg"), tone, 44100, 2));
    ASSERT_TRUE(writeAudio(music.file("album/disc/alpha.mp3"), tone, 44100, 2));
    ASSERT_TRUE(writeAudio(music.file("album/broken.mp3"), tone, 44100, 2));
    truncateFile(music.file("album/broken.mp3"), 0.0); // nothing left but an empty file
    ASSERT_TRUE(writeAudio(music.file("cut.mp3"), sine(44100, 2, 6.0, 440.0), 44100, 2));
    truncateFile(music.file("cut.mp3"), 0.5); // an interrupted copy
    ASSERT_TRUE(writeAudio(music.file("cut.wav"), tone, 44100, 2));
    truncateFile(music.file("cut.wav"), 0.5);
    writeText(music.file("notes.txt"), "not a song");
    writeText(music.file("fake.mp3"), "not a song either, whatever the name says");

    EXPECT_TRUE(strings("getMusicName").empty()) << "nothing before the first scan";
    testing_support::LogCapture log;
    call("resetMusicData", "()V");
    const std::vector<std::string> names = strings("getMusicName");
    const std::vector<std::string> urls = strings("getMusicURL");
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Bravo", "zebra"}));
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0], music.file("album/disc/alpha.mp3"));
    EXPECT_EQ(urls[1], music.file("album/Bravo.ogg"));
    EXPECT_EQ(urls[2], music.file("zebra.wav"));
    EXPECT_TRUE(has(log, "notes.txt")) << joined(log);
    EXPECT_TRUE(has(log, "fake.mp3")) << joined(log);
    EXPECT_TRUE(has(log, "broken.mp3")) << joined(log);
    EXPECT_TRUE(has(log, "cut.mp3: truncated")) << joined(log);
    EXPECT_TRUE(has(log, "cut.wav: ")) << joined(log);

    // A rescan sees a removed file go.
    std::filesystem::remove(music.file("zebra.wav"));
    call("resetMusicData", "()V");
    EXPECT_EQ(strings("getMusicName").size(), 2u);
}

TEST_F(DesktopHostTest, LibraryRowsCarryTheArtistTagAndTheLengthInSeconds) {
    using namespace media::test;
    ASSERT_TRUE(writeTaggedFlac(music.file("a.flac"), sine(44100, 2, 65.4, 440.0), 44100, 2,
                                "Anthem", "The Band\nLive"));
    ASSERT_TRUE(writeAudio(music.file("b.wav"), sine(44100, 2, 3.2, 440.0), 44100, 2));
    call("resetMusicData", "()V");
    EXPECT_EQ(strings("getMusicName"), (std::vector<std::string>{"Anthem", "b"}));
    EXPECT_EQ(strings("getMusicArtist"), (std::vector<std::string>{"The Band Live", ""}));
    EXPECT_EQ(ints("getMusicLength"), (std::vector<int32_t>{65, 3}));
}

TEST_F(DesktopHostTest, TitlesFromFileNamesAreListedWithoutControlCharacters) {
    using namespace media::test;
    ASSERT_TRUE(
        writeAudio(music.file("two\nlines\x1b[2J.wav"), sine(44100, 1, 1.0, 440.0), 44100, 1));
    call("resetMusicData", "()V");
    EXPECT_EQ(strings("getMusicName"), std::vector<std::string>{"two lines\uFFFD[2J"});
    EXPECT_EQ(strings("getMusicURL"), std::vector<std::string>{music.file("two\nlines\x1b[2J.wav")})
        << "the path stays the file's";
}

// Polls the host until its background scan has ended (a guard of minutes against a hang, not a
// time limit).
bool scanEnds(const std::function<bool()>& scanning) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (scanning()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(DesktopHostTest, ABackgroundScanIsTakenByTheNextResetOnly) {
    using namespace media::test;
    const auto tone = sine(44100, 1, 1.0, 440.0);
    ASSERT_TRUE(writeAudio(music.file("a.wav"), tone, 44100, 1));
    ASSERT_TRUE(writeAudio(music.file("album/b.wav"), tone, 44100, 1));
    writeText(music.file("notes.txt"), "not a song");
    auto scanning = [this] { return call("isMusicScanning", "()Z")->toBoolean(); };
    auto count = [this] { return call("getMusicScanCount", "()I")->toInt(); };
    EXPECT_FALSE(scanning());
    call("resetMusicData", "()V");
    EXPECT_EQ(strings("getMusicName"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(count(), 2) << "the synchronous scan counts too; the text file is no audio file";

    ASSERT_TRUE(writeAudio(music.file("album/disc/c.wav"), tone, 44100, 1));
    call("beginMusicScan", "()V");
    call("beginMusicScan", "()V"); // while one runs, nothing more
    ASSERT_TRUE(scanEnds(scanning));
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(strings("getMusicName"), (std::vector<std::string>{"a", "b"}))
        << "the list changes only in resetMusicData";
    call("resetMusicData", "()V");
    EXPECT_EQ(strings("getMusicName"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(strings("getMusicURL").size(), 3u);
    EXPECT_EQ(ints("getMusicLength"), (std::vector<int32_t>{1, 1, 1}));

    // A reset right after the start waits for the scan; a reset with none begun scans itself.
    std::filesystem::remove(music.file("a.wav"));
    call("beginMusicScan", "()V");
    call("resetMusicData", "()V");
    EXPECT_FALSE(scanning());
    EXPECT_EQ(strings("getMusicName"), (std::vector<std::string>{"b", "c"}));
    std::filesystem::remove(music.file("album/b.wav"));
    call("resetMusicData", "()V");
    EXPECT_EQ(strings("getMusicName"), std::vector<std::string>{"c"});
}

TEST_F(DesktopHostTest, AScanForAScriptedRunHasEndedWhenItsStartReturns) {
    using namespace media::test;
    const std::string first = music.file("song 0.wav");
    ASSERT_TRUE(writeAudio(first, sine(44100, 1, 0.2, 440.0), 44100, 1));
    for (int i = 1; i < 120; ++i) {
        std::filesystem::copy_file(first, music.file("album/song " + std::to_string(i) + ".wav"));
    }
    desktop::DesktopHostConfig config = host->config();
    config.scanWaits = true;
    host.reset();
    host = std::make_unique<desktop::DesktopHost>(mixer, config);
    host->registerMethods(registry);
    call("beginMusicScan", "()V");
    EXPECT_FALSE(call("isMusicScanning", "()Z")->toBoolean());
    EXPECT_EQ(call("getMusicScanCount", "()I")->toInt(), 120);
    call("resetMusicData", "()V");
    EXPECT_EQ(strings("getMusicName").size(), 120u);
}

// The stop must land between files: each end comes once the scan has begun, and the scan must
// then have examined fewer files than the folder holds (a scan that is only waited for would
// examine them all, and leave every one in the index).
TEST_F(DesktopHostTest, TheEngineEndOrTheHostsEndStopsARunningScan) {
    using namespace media::test;
    constexpr int kSongs = 1500;
    const std::string first = music.file("song 0.wav");
    ASSERT_TRUE(writeAudio(first, sine(8000, 1, 0.05, 440.0), 8000, 1));
    for (int i = 1; i < kSongs; ++i) {
        const std::string album = music.file("album " + std::to_string(i % 30));
        std::filesystem::create_directories(album);
        std::filesystem::copy_file(first, album + "/song " + std::to_string(i) + ".wav");
    }
    auto count = [this] { return call("getMusicScanCount", "()I")->toInt(); };
    auto begun = [&] {
        call("beginMusicScan", "()V");
        return scanEnds([&] { return count() == 0; });
    };
    ASSERT_TRUE(begun());
    engine::Lifetime::tearDownAll();
    EXPECT_FALSE(call("isMusicScanning", "()Z")->toBoolean());
    EXPECT_LT(count(), kSongs) << "the scan went on to the end";
    call("resetMusicData", "()V");
    EXPECT_EQ(strings("getMusicName").size(), std::size_t(kSongs)) << "a stopped scan is no result";

    // The host may go while its scan runs: the scan stops (and says so) and the host waits for
    // it.
    std::filesystem::remove(host->config().dataDir + "/" + desktop::LibraryIndex::kFileName);
    ASSERT_TRUE(begun());
    testing_support::LogCapture log;
    host.reset();
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_TRUE(has(log, "music scan of " + music.file("") + " stopped after")) << joined(log);
}

TEST_F(DesktopHostTest, AnalysisOfAClickTrackRisesAtEachClickAndIsCachedOnDisk) {
    using namespace media::test;
    const std::vector<double> clicksMs = {1000, 1600, 2300, 3000, 3700, 4400};
    const std::string song = music.file("clicks.wav");
    ASSERT_TRUE(writeAudio(song, clicks(44100, 6.0, clicksMs, 0.25), 44100, 1));

    process(song);
    const std::vector<int32_t> heights = ints("getPixHeight");
    const std::vector<int32_t> times = ints("getPixHeightMillTimes");
    const auto count = call("getPixNumFrames", "()I");
    ASSERT_TRUE(count);
    ASSERT_GT(count->toInt(), 0);
    ASSERT_EQ(heights.size(), size_t(count->toInt()));
    ASSERT_EQ(times.size(), heights.size());
    EXPECT_EQ(host->analysesRun(), 1);

    // One rise per click, at the frame whose key is centred in the band as the click sounds
    // (within half a 2 ms step and a fraction of a millisecond of the click's attack).
    const int step = times[0];
    std::vector<double> riseKeyTimes;
    for (size_t i = 1; i < heights.size(); ++i) {
        if (heights[i] > heights[i - 1] + 100) {
            riseKeyTimes.push_back(double(i - 1) * step);
        }
    }
    ASSERT_EQ(riseKeyTimes.size(), clicksMs.size());
    for (size_t k = 0; k < clicksMs.size(); ++k) {
        EXPECT_NEAR(riseKeyTimes[k], clicksMs[k] + media::timing::kHitLeadMs, 1.5) << "click " << k;
    }
    // The store keeps the compact frames (step, count, spikes), not 8 bytes a frame.
    for (const auto& entry :
         std::filesystem::directory_iterator(host->config().dataDir + "/analysis")) {
        EXPECT_LT(std::filesystem::file_size(entry.path()), 400u) << entry.path();
    }

    // The second call is a cache hit with the same frames; a fresh host reads the cache file.
    process(song);
    EXPECT_EQ(host->analysesRun(), 1);
    EXPECT_EQ(ints("getPixHeight"), heights);
    desktop::DesktopHostConfig config = host->config();
    desktop::DesktopHost second(mixer, config);
    second.processMusicFile(song);
    EXPECT_EQ(second.analysesRun(), 0);
    EXPECT_EQ(second.pixHeight(), heights);
    EXPECT_EQ(second.pixHeightMillTimes(), times);

    // An entry made by another version of the analysis is made again, and replaced.
    for (const auto& entry : std::filesystem::directory_iterator(config.dataDir + "/analysis")) {
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::string current =
            "\"analysis\":" + std::to_string(media::SongAnalyzer::versionOf(media::Level::Normal));
        ASSERT_NE(text.find(current), std::string::npos) << text.substr(0, 80);
        text.replace(text.find(current), current.size(), "\"analysis\":1");
        writeText(entry.path().string(), text);
    }
    desktop::DesktopHost third(mixer, config);
    third.processMusicFile(song);
    EXPECT_EQ(third.analysesRun(), 1);
    EXPECT_EQ(third.pixHeight(), heights);
    desktop::DesktopHost fourth(mixer, config);
    fourth.processMusicFile(song);
    EXPECT_EQ(fourth.analysesRun(), 0);

    // A changed file (new size and time) is analysed again.
    ASSERT_TRUE(writeAudio(song, clicks(44100, 5.0, {1000, 2000}), 44100, 1));
    std::filesystem::last_write_time(song, std::filesystem::last_write_time(song) +
                                               std::chrono::seconds(5));
    second.processMusicFile(song);
    EXPECT_EQ(second.analysesRun(), 1);
}

TEST_F(DesktopHostTest, EachLevelIsAnalysedAndStoredApart) {
    using namespace media::test;
    // Clicks 150 ms apart: Normal keeps them all, Easy (further apart) only some.
    std::vector<double> clicksMs;
    for (double t = 1000; t < 5000; t += 150) {
        clicksMs.push_back(t);
    }
    const std::string song = music.file("fast clicks.wav");
    ASSERT_TRUE(writeAudio(song, clicks(44100, 6.0, clicksMs), 44100, 1));
    auto spikes = [](const std::vector<int32_t>& heights) {
        return std::count_if(heights.begin(), heights.end(), [](int32_t h) { return h > 0; });
    };
    auto level = [this](int l) { call("setAnalysisLevel", "(I)V", {HostValue::ofInt(l)}); };

    std::vector<int32_t> frames[3];
    for (int l : {1, 0, 2}) {
        level(l);
        process(song);
        frames[l] = ints("getPixHeight");
    }
    EXPECT_EQ(host->analysesRun(), 3);
    EXPECT_LT(spikes(frames[0]), spikes(frames[1]));
    EXPECT_GE(spikes(frames[2]), spikes(frames[1]));
    EXPECT_GT(spikes(frames[0]), 0);

    // Each level comes back from the store, to this host and to a fresh one; a level that is
    // none of the three reads as Normal.
    desktop::DesktopHost fresh(mixer, host->config());
    for (int l : {0, 2, 1, 9}) {
        SCOPED_TRACE(l);
        level(l);
        process(song);
        fresh.setAnalysisLevel(l);
        fresh.processMusicFile(song);
        const std::vector<int32_t>& expected = frames[l == 9 ? 1 : l];
        EXPECT_EQ(ints("getPixHeight"), expected);
        EXPECT_EQ(fresh.pixHeight(), expected);
    }
    EXPECT_EQ(host->analysesRun(), 3);
    EXPECT_EQ(fresh.analysesRun(), 0);
    // Normal's entry has the key it had before levels existed.
    EXPECT_EQ(desktop::AnalysisCache::keyFor(song, media::Level::Normal),
              desktop::AnalysisCache::keyFor(song));
    EXPECT_EQ(desktop::AnalysisCache::keyFor(song, media::Level::Easy),
              desktop::AnalysisCache::keyFor(song) + "|easy");
}

TEST_F(DesktopHostTest, AFileThatCannotBeDecodedYieldsNoFramesAndALogLine) {
    using namespace media::test;
    ASSERT_TRUE(writeAudio(music.file("good.wav"), clicks(44100, 3.0, {500}), 44100, 1));
    process(music.file("good.wav"));
    ASSERT_GT(call("getPixNumFrames", "()I")->toInt(), 0);

    writeText(music.file("bad.mp3"), "garbage");
    testing_support::LogCapture log;
    process(music.file("bad.mp3"));
    EXPECT_EQ(call("getPixNumFrames", "()I")->toInt(), 0) << "the last song's frames are gone";
    EXPECT_TRUE(ints("getPixHeight").empty());
    EXPECT_TRUE(has(log, "cannot analyse")) << joined(log);
    process(music.file("missing.mp3"));
    EXPECT_EQ(call("getPixNumFrames", "()I")->toInt(), 0);
}

// Damaged analysis-store entries: each is refused with its cause, never a crash or a
// conversion out of range, and none yields frames.
TEST(AnalysisStoreEntry, DamagedEntriesAreRefusedWithTheirCause) {
    const std::string key = "/m/a.wav|10|20";
    const std::string head = R"({"key":"/m/a.wav|10|20","analysis":)" +
                             std::to_string(media::SongAnalyzer::kNormalVersion);
    const std::string frames = R"(,"stepMs":2,"frames":)";
    const struct {
        std::string text;
        const char* problem;
        bool stale;
    } cases[] = {
        {head + frames + R"(3,"spikes":[[1,713],[2,5]]})", "", false},
        {"{ not json", "not a JSON object", false},
        {"[1,2]", "not a JSON object", false},
        {R"({"key":5})", "\"key\" is not a text", false},
        {R"({"key":{}})", "\"key\" is not a text", false},
        {R"({"key":"/m/a.wav|10|20","analysis":"5"})", "\"analysis\" is not a whole number", false},
        {R"({"key":"/m/b.wav|10|20","analysis":5})", "made for another file", true},
        {R"({"key":"/m/a.wav|10|20","analysis":1})", "made by another version", true},
        {head + R"(,"stepMs":1e300,"frames":1,"spikes":[]})", "\"stepMs\" is not", false},
        {head + R"(,"stepMs":99999999999999999999,"frames":1,"spikes":[]})", "\"stepMs\" is not",
         false},
        {head + R"(,"stepMs":"50","frames":1,"spikes":[]})", "\"stepMs\" is not", false},
        {head + frames + R"(0,"spikes":[]})", "\"frames\" is not", false},
        // A song of two billion frames would take 16 GB as the host's arrays.
        {head + frames + R"(2000000000,"spikes":[]})", "\"frames\" is not", false},
        {head + frames + R"("3","spikes":[]})", "\"frames\" is not", false},
        {head + frames + R"(3,"spikes":{}})", "\"spikes\" is not a list", false},
        {head + frames + R"(3,"spikes":[[1]]})", "not a [frame, height] pair", false},
        {head + frames + R"(3,"spikes":[5]})", "not a [frame, height] pair", false},
        {head + frames + R"(3,"spikes":[[3,10]]})", "a frame outside the song", false},
        {head + frames + R"(3,"spikes":[[-1,10]]})", "a frame outside the song", false},
        {head + frames + R"(3,"spikes":[[1,714]]})", "a height outside 1..713", false},
        {head + frames + R"(3,"spikes":[[1,0]]})", "a height outside 1..713", false},
        {head + frames + R"(3,"spikes":[[1,1e30]]})", "a height outside 1..713", false},
        {head + frames + R"(3,"spikes":[[2,5],[1,5]]})", "\"spikes\" do not rise at frame 1",
         false},
    };
    for (const auto& c : cases) {
        const desktop::AnalysisCache::Parsed p = desktop::AnalysisCache::parseEntry(c.text, key);
        EXPECT_EQ(p.frames.has_value(), std::string(c.problem).empty()) << c.text;
        EXPECT_NE(p.problem.find(c.problem), std::string::npos) << c.text << "\n" << p.problem;
        EXPECT_EQ(p.stale, c.stale) << c.text;
    }
    const auto good = desktop::AnalysisCache::parseEntry(cases[0].text, key);
    ASSERT_TRUE(good.frames);
    EXPECT_EQ(good.frames->stepMs, 2);
    EXPECT_EQ(good.frames->heights(), (std::vector<int32_t>{0, 713, 5}));
    EXPECT_EQ(good.frames->times(), (std::vector<int32_t>{2, 4, 6}));
}

// Each level's entries carry that level's analysis version, and those of the versions before
// (Normal's 7, Easy's and Hard's 10: frames of another step and timing) are made again.
TEST(AnalysisStoreEntry, EachLevelKeepsItsOwnVersion) {
    using media::Level;
    using media::SongAnalyzer;
    const auto entry = [](const std::string& key, int version) {
        return R"({"key":")" + key + R"(","analysis":)" + std::to_string(version) +
               R"(,"stepMs":2,"frames":3,"spikes":[[1,60]]})";
    };
    const std::string normal = "/m/a.wav|10|20";
    const std::string easy = normal + "|easy";
    const struct {
        std::string key;
        Level level;
        int version;
        bool good;
    } cases[] = {
        {normal, Level::Normal, SongAnalyzer::versionOf(Level::Normal), true},
        {normal, Level::Normal, 7, false},
        {easy, Level::Easy, SongAnalyzer::versionOf(Level::Easy), true},
        {easy, Level::Easy, 10, false},
        {normal + "|hard", Level::Hard, SongAnalyzer::versionOf(Level::Hard), true},
        {normal + "|hard", Level::Hard, 10, false},
    };
    for (const auto& c : cases) {
        const auto p = desktop::AnalysisCache::parseEntry(entry(c.key, c.version), c.key, c.level);
        EXPECT_EQ(p.frames.has_value(), c.good) << c.key << " " << c.version;
        EXPECT_EQ(p.stale, !c.good) << c.key << " " << c.version;
    }
}

TEST_F(DesktopHostTest, AnUnusableStoreEntryIsLoggedRemovedAndMadeAgain) {
    using namespace media::test;
    const std::string song = music.file("clicks.wav");
    ASSERT_TRUE(writeAudio(song, clicks(44100, 3.0, {1000, 2000}), 44100, 1));
    process(song);
    const std::vector<int32_t> heights = ints("getPixHeight");
    ASSERT_FALSE(heights.empty());
    const std::string folder = host->config().dataDir + "/analysis";
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        entries.push_back(e.path().string());
    }
    ASSERT_EQ(entries.size(), 1u);

    for (const char* damage : {R"({"key": 5})", R"({"analysis": "5"})", R"({"key": {}})"}) {
        writeText(entries[0], damage);
        testing_support::LogCapture log;
        desktop::DesktopHost fresh(mixer, host->config());
        fresh.processMusicFile(song);
        EXPECT_EQ(fresh.analysesRun(), 1) << damage;
        EXPECT_EQ(fresh.pixHeight(), heights) << damage;
        EXPECT_TRUE(has(log, "is unusable")) << joined(log);
        desktop::DesktopHost again(mixer, host->config());
        again.processMusicFile(song);
        EXPECT_EQ(again.analysesRun(), 0) << "made again and stored: " << damage;
    }
}

// The key holds the modification time: a new recording of the same length is analysed again.
TEST_F(DesktopHostTest, ANewModificationTimeAloneIsAStoreMiss) {
    using namespace media::test;
    const std::string song = music.file("same-size.wav");
    ASSERT_TRUE(writeAudio(song, clicks(44100, 3.0, {1000}), 44100, 1));
    process(song);
    const auto size = std::filesystem::file_size(song);
    ASSERT_TRUE(writeAudio(song, clicks(44100, 3.0, {2000}), 44100, 1));
    ASSERT_EQ(std::filesystem::file_size(song), size);
    std::filesystem::last_write_time(song, std::filesystem::last_write_time(song) +
                                               std::chrono::seconds(3));
    desktop::DesktopHost fresh(mixer, host->config());
    fresh.processMusicFile(song);
    EXPECT_EQ(fresh.analysesRun(), 1);
}

TEST_F(DesktopHostTest, LeaderboardTotalsGoToTheHistoryAndShowTheBestTen) {
    for (int total : {500, 1200, 300, 900, 1200, 50, 60, 70, 80, 90, 100, 110}) {
        call("UpdateLeaderboards", "(I)V", {HostValue::ofInt(total)});
    }
    history::ScoreHistory history(data.file("fallbeat"));
    const auto best = history.bestTotals(20);
    ASSERT_EQ(best.size(), 12u);
    EXPECT_EQ(best[0].total, 1200);
    EXPECT_EQ(best[1].total, 1200);
    EXPECT_EQ(best[2].total, 900);
    EXPECT_EQ(best[9].total, 70);
    EXPECT_EQ(best[0].date.substr(0, 10), history::Leaderboard::today());
    EXPECT_FALSE(host->leaderboardFailed());

    call("ShowLeaderboards", "()V");
    EXPECT_NE(shown.find("1200"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(" 60 "), std::string::npos) << "only the best ten:\n" << shown;

    // The JSON reader stays for the one import of an older board.
    history::Leaderboard board(data.file("fallbeat"));
    // A corrupt file is set aside, never lost silently, and the board starts again; a second
    // corrupt file is kept beside the first.
    testing_support::LogCapture log;
    for (const char* damage : {"{ not json", "{\"entries\": 5}"}) {
        { std::ofstream(board.file()) << damage; }
        EXPECT_TRUE(board.entries().empty());
        EXPECT_TRUE(has(log, "corrupt"));
        EXPECT_TRUE(board.record(42, "2026-01-01"));
        EXPECT_EQ(board.table().find("No scores"), std::string::npos);
    }
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(data.file("fallbeat"))) {
        const std::string name = e.path().filename().string();
        if (name.rfind("leaderboard.json.corrupt-", 0) == 0) {
            std::ifstream in(e.path());
            aside.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    }
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{"{ not json", "{\"entries\": 5}"}));
}

// An entry the board cannot use is left out of it but written back, with a log line.
TEST_F(DesktopHostTest, LeaderboardEntriesWithoutAWholeNumberTotalAreKept) {
    history::Leaderboard board(data.file("fallbeat"));
    std::filesystem::create_directories(data.file("fallbeat"));
    media::test::writeText(board.file(), R"({"entries": [{"total": "lots", "date": "2026-01-02"},)"
                                         R"( {"total": 7, "date": "2026-01-03"}, 12]})");
    testing_support::LogCapture log;
    ASSERT_TRUE(board.record(9, "2026-01-04"));
    EXPECT_TRUE(has(log, "2 entries without a whole-number total")) << joined(log);
    ASSERT_EQ(board.entries().size(), 2u);
    EXPECT_EQ(board.best()[0].total, 9);
    std::ifstream in(board.file());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"lots\""), std::string::npos) << text;
    EXPECT_NE(text.find("12"), std::string::npos) << text;
}

// A board that cannot be written keeps its file and leaves no temporary file behind.
TEST_F(DesktopHostTest, ALeaderboardThatCannotBeWrittenIsReportedAndLeftWhole) {
    history::Leaderboard board(data.file("fallbeat"));
    ASSERT_TRUE(board.record(5, "2026-01-01"));
    // A folder where the temporary file's name would be renamed to makes the rename fail.
    const std::string file = board.file();
    std::filesystem::rename(file, file + ".keep");
    std::filesystem::create_directories(file + "/blocked");
    testing_support::LogCapture log;
    EXPECT_FALSE(board.record(6, "2026-01-02"));
    EXPECT_TRUE(has(log, "not recorded")) << joined(log);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(data.file("fallbeat"))) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"leaderboard.json", "leaderboard.json.keep"}));
}

TEST_F(DesktopHostTest, SongPlayerRunsOnTheMixerClock) {
    using namespace media::test;
    ASSERT_TRUE(writeAudio(music.file("song.wav"), sine(44100, 2, 1.0, 220.0), 44100, 2));
    call("initPlayerWithURL", "(Ljava/lang/String;)V",
         {HostValue::ofString(music.file("song.wav"))});
    EXPECT_NEAR(call("getMusicTimes", "()D")->toDouble(), 1.0, 1e-9);
    EXPECT_EQ(call("getMusicCurTimes", "()D")->toDouble(), 0.0);
    call("playMusic", "()V");
    std::vector<float> buffer(4410 * 2);
    mixer.pull(buffer.data(), 4410);
    EXPECT_NEAR(call("getMusicCurTimes", "()D")->toDouble(), 0.1, 1e-9);
    call("pauseMusic", "()V");
    mixer.pull(buffer.data(), 4410);
    EXPECT_NEAR(call("getMusicCurTimes", "()D")->toDouble(), 0.1, 1e-9);
    call("playMusic", "()V");
    for (int i = 0; i < 9; ++i) {
        mixer.pull(buffer.data(), 4410);
    }
    EXPECT_TRUE(call("isMusicPlayEnd", "()Z")->toBoolean());
    // A return to the foreground between the end and the win check must not restart the song.
    call("playMusic", "()V");
    EXPECT_TRUE(call("isMusicPlayEnd", "()Z")->toBoolean());
    call("stopMusic", "()V");
    EXPECT_FALSE(call("isMusicPlayEnd", "()Z")->toBoolean());
    EXPECT_EQ(call("getMusicCurTimes", "()D")->toDouble(), 0.0);
    // Nor a return to the foreground over the menus after the play was stopped.
    call("playMusic", "()V");
    mixer.pull(buffer.data(), 4410);
    EXPECT_EQ(call("getMusicCurTimes", "()D")->toDouble(), 0.0);
    // Opening the song again makes it playable.
    call("initPlayerWithURL", "(Ljava/lang/String;)V",
         {HostValue::ofString(music.file("song.wav"))});
    call("playMusic", "()V");
    mixer.pull(buffer.data(), 4410);
    EXPECT_NEAR(call("getMusicCurTimes", "()D")->toDouble(), 0.1, 1e-9);

    testing_support::LogCapture log;
    call("initPlayerWithURL", "(Ljava/lang/String;)V", {HostValue::ofString("nowhere.mp3")});
    EXPECT_TRUE(has(log, "cannot open the song")) << joined(log);
    EXPECT_EQ(call("getMusicTimes", "()D")->toDouble(), 0.0);
}

TEST_F(DesktopHostTest, BackKeyAsksAndQuitsOnlyOnYes) {
    call("KeyBackClick", "()V");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(quits, 0);
    answer = true;
    call("KeyBackClick", "()V");
    EXPECT_EQ(quits, 1);

    desktop::DesktopHostConfig headless;
    headless.dataDir = data.file("h");
    int headlessQuits = 0;
    headless.quit = [&] { ++headlessQuits; };
    desktop::DesktopHost h(mixer, headless);
    h.keyBackClick();
    EXPECT_EQ(headlessQuits, 1) << "with no one to ask, the back key quits";
}

} // namespace

// The optional player methods on the mixer: the rate of the song (in percent), a seek of the
// open song, and a preview cut from the song's loudest part, the menu tune held meanwhile.
TEST_F(DesktopHostTest, TheSongPlaysAtARateSeeksAndPreviewsItsLoudestPart) {
    using namespace media::test;
    // 30 s: quiet, then 12 s loud from 12 s, then quiet again.
    std::vector<float> song = sine(22050, 1, 30.0, 330.0);
    for (std::size_t i = 0; i < song.size(); ++i) {
        const double t = double(i) / 22050;
        song[i] *= t >= 12.0 && t < 24.0 ? 1.8f : 0.1f;
    }
    const std::string file = music.file("loud.wav");
    ASSERT_TRUE(writeAudio(file, song, 22050, 1));

    call("setMusicRate", "(I)V", {HostValue::ofInt(150)});
    EXPECT_EQ(call("getMusicRate", "()I")->toInt(), 150);
    EXPECT_DOUBLE_EQ(mixer.songRate(), 1.5);
    call("initPlayerWithURL", "(Ljava/lang/String;)V", {HostValue::ofString(file)});
    call("seekMusic", "(I)V", {HostValue::ofInt(20000)});
    call("playMusic", "()V");
    std::vector<float> out(4410 * 2);
    mixer.pull(out.data(), 4410); // 0.1 s heard
    EXPECT_NEAR(call("getMusicCurTimes", "()D")->toDouble(), 20.15, 0.02)
        << "from 20 s, at 1.5 song seconds a second";
    call("setMusicRate", "(I)V", {HostValue::ofInt(100)});
    call("stopMusic", "()V");

    call("playPreview", "(Ljava/lang/String;)V", {HostValue::ofString(file)});
    host->waitForPreview();
    EXPECT_TRUE(mixer.isPreviewPlaying());
    EXPECT_NEAR(host->previewStart(), 9.0, 0.01) << "the first 15 s holding all the loud part";
    call("stopPreview", "()V");
    for (int i = 0; i < 12; ++i) {
        mixer.pull(out.data(), 4410);
    }
    EXPECT_FALSE(mixer.isPreviewPlaying()) << "faded out";
}
