// The music facade over a recording fake host activity: each operation reaches its own listed
// host method with its argument; a host that lacks a method yields false, 0.0 or an empty list.
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "tests/support/FakeHost.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using engine::HostValue;
using testing_support::FakeHost;
using testing_support::LogCapture;
using Lines = std::vector<std::string>;

// What a host sees of each operation: one call of its own method, with the argument, on a host
// that offers exactly the listed methods (so the list holds every method the facade calls).
TEST(Lumo_MusicManager, EachOperationReachesItsOwnListedHostMethod) {
    FakeHost host(kLumoHostActivityClassPath);
    host.defineDefaults(kLumoHostActivityMethods);
    host.define("getMusicName", "()[Ljava/lang/String;", HostValue::ofStringArray({"A", "B"}));
    host.define("getMusicURL", "()[Ljava/lang/String;",
                HostValue::ofStringArray({"/m/a.mp3", "/m/b.ogg"}));
    host.define("isMusicPlayEnd", "()Z", HostValue::ofBoolean(true));
    host.define("getMusicTimes", "()D", HostValue::ofDouble(183.5));
    host.defineSequence("getMusicCurTimes", "()D",
                        {HostValue::ofDouble(0.0), HostValue::ofDouble(0.016)});
    host.defineSequence("isMusicScanning", "()Z",
                        {HostValue::ofBoolean(true), HostValue::ofBoolean(false)});
    host.define("getMusicScanCount", "()I", HostValue::ofInt(4321));
    LogCapture capture;

    const struct {
        const char* method;
        std::function<void()> operation;
    } cases[] = {
        {"beginMusicScan", [] { Lumo_MusicManager::beginMusicScan(); }},
        {"isMusicScanning", [] { EXPECT_TRUE(Lumo_MusicManager::isMusicScanning()); }},
        {"isMusicScanning",
         [] { EXPECT_FALSE(Lumo_MusicManager::isMusicScanning()) << "asked afresh"; }},
        {"getMusicScanCount", [] { EXPECT_EQ(Lumo_MusicManager::getMusicScanCount(), 4321); }},
        {"resetMusicData", [] { Lumo_MusicManager::resetMusicData(); }},
        {"getMusicName",
         [] {
             EXPECT_EQ(Lumo_MusicManager::getMusicName(), (Lines{"A", "B"}));
         }},
        {"getMusicURL",
         [] {
             EXPECT_EQ(Lumo_MusicManager::getMusicURL(), (Lines{"/m/a.mp3", "/m/b.ogg"}));
         }},
        {"initPlayerWithURL",
         [] { Lumo_MusicManager::initPlayerWithURL("res/music/Gut_Check.mp3"); }},
        {"playMusic", [] { Lumo_MusicManager::playMusic(); }},
        {"getMusicCurTimes", [] { EXPECT_EQ(Lumo_MusicManager::getMusicCurTimes(), 0.0); }},
        {"getMusicCurTimes",
         [] { EXPECT_EQ(Lumo_MusicManager::getMusicCurTimes(), 0.016) << "nothing is cached"; }},
        {"getMusicTimes", [] { EXPECT_EQ(Lumo_MusicManager::getMusicTimes(), 183.5); }},
        {"isMusicPlayEnd", [] { EXPECT_TRUE(Lumo_MusicManager::isMusicPlayEnd()); }},
        {"pauseMusic", [] { Lumo_MusicManager::pauseMusic(); }},
        {"stopMusic", [] { Lumo_MusicManager::stopMusic(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        host.clearCalls();
        c.operation();
        EXPECT_EQ(host.callNames(), Lines{c.method});
    }
    EXPECT_EQ(host.callsOf("initPlayerWithURL").size(), 0u) << "calls were cleared";
    host.clearCalls();
    Lumo_MusicManager::initPlayerWithURL("res/music/Gut_Check.mp3");
    EXPECT_EQ(host.callsOf("initPlayerWithURL").at(0).arguments,
              std::vector{HostValue::ofString("res/music/Gut_Check.mp3")});
    EXPECT_EQ(capture.count("jni:Not have this fun"), 0) << "every method is in the list";
    EXPECT_EQ(capture.count("jni:此函数不存在"), 0);
}

TEST(Lumo_MusicManager, AHostWithoutTheMethodsYieldsFalseZeroAndEmptyLists) {
    FakeHost host(kLumoHostActivityClassPath); // defines nothing
    LogCapture capture;
    EXPECT_EQ(Lumo_MusicManager::getMusicTimes(), 0.0);
    EXPECT_EQ(capture.texts(), (Lines{"jni:Not have this fun"}));
    EXPECT_EQ(Lumo_MusicManager::getMusicCurTimes(), 0.0);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(Lumo_MusicManager::isMusicPlayEnd());
    }
    EXPECT_TRUE(Lumo_MusicManager::getMusicName().empty());
    EXPECT_TRUE(Lumo_MusicManager::getMusicURL().empty());
    // An older host without the background scan: never scanning, nothing counted.
    Lumo_MusicManager::beginMusicScan();
    EXPECT_FALSE(Lumo_MusicManager::isMusicScanning());
    EXPECT_EQ(Lumo_MusicManager::getMusicScanCount(), 0);
    Lumo_MusicManager::resetMusicData();
    Lumo_MusicManager::initPlayerWithURL("x.mp3");
    Lumo_MusicManager::playMusic();
    Lumo_MusicManager::pauseMusic();
    Lumo_MusicManager::stopMusic();
    EXPECT_EQ(capture.count("jni:Not have this fun"), 10);
    EXPECT_EQ(capture.count("jni:此函数不存在"), 1);
}

TEST(Lumo_MusicManager, NoDeviceSongsGiveEmptyLists) {
    FakeHost host(kLumoHostActivityClassPath);
    host.defineDefaults(kLumoHostActivityMethods);
    Lumo_MusicManager::resetMusicData();
    EXPECT_TRUE(Lumo_MusicManager::getMusicName().empty());
    EXPECT_TRUE(Lumo_MusicManager::getMusicURL().empty());
}

TEST(Lumo_MusicManager, PlayerPathIsCopiedAndANullPathIsEmpty) {
    FakeHost host(kLumoHostActivityClassPath);
    host.defineDefaults(kLumoHostActivityMethods);
    std::string path = "/storage/emulated/0/Music/\xE6\xAD\x8C \xF0\x9F\x8E\xA7.flac";
    Lumo_MusicManager::initPlayerWithURL(path.c_str());
    path.assign(path.size(), 'x');
    Lumo_MusicManager::initPlayerWithURL(nullptr);
    const auto calls = host.callsOf("initPlayerWithURL");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(*calls[0].arguments.at(0).string(),
              "/storage/emulated/0/Music/\xE6\xAD\x8C \xF0\x9F\x8E\xA7.flac");
    EXPECT_EQ(*calls[1].arguments.at(0).string(), "");
}

TEST(Lumo_MusicManager, SortTitlesHandsTheTitlesOverAndTakesTheHostsOrder) {
    FakeHost host(kLumoHostActivityClassPath);
    const std::vector<std::string> titles = {"b", "\u00E9t\u00E9", "a"};
    EXPECT_TRUE(Lumo_MusicManager::sortTitles(titles).empty()) << "a host without it";
    host.define("sortTitles", "([Ljava/lang/String;)[I", HostValue::ofIntArray({2, 0, 1}));
    EXPECT_EQ(Lumo_MusicManager::sortTitles(titles), (std::vector<int32_t>{2, 0, 1}));
    const auto calls = host.callsOf("sortTitles");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_NE(calls[0].arguments.at(0).stringArray(), nullptr);
    EXPECT_EQ(*calls[0].arguments.at(0).stringArray(), titles);
}

// A host registers the list by name and signature: each name once, each signature one the call
// layer can take.
TEST(Lumo_HostActivity, ListsDistinctMethodsOfSupportedSignatures) {
    std::vector<std::string> names;
    for (const auto& method : kLumoHostActivityMethods) {
        names.push_back(method.name);
        EXPECT_TRUE(engine::HostSignature::parse(method.signature)) << method.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}
