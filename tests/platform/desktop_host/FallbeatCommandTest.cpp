// The fallbeat command end to end: a headless autoplayed play of built-in song 0, a play nobody
// plays, bad songs and songs without keys, and the window under a virtual X display.
#include "engine/ui/textures/Image.h"
#include "tests/media/AudioFiles.h"

#include "media/SongAnalyzer.h"
#include "platform/history/ScoreHistory.h"
#include "tests/platform/desktop_host/CommandRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

using desktop_test::CommandRun;
using desktop_test::kExe;
using desktop_test::run;

std::string exe() {
    return std::string(kExe);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A play's results as JSON without its frame count (a replay scored again draws no frame).
nlohmann::json withoutFrames(const std::string& out) {
    nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    if (j.is_object()) {
        j.erase("frames");
    }
    return j;
}

class FallbeatCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (exe().empty()) {
            GTEST_SKIP() << "the fallbeat executable is not part of this build";
        }
    }
    media::test::TempDir dir;
};

TEST_F(FallbeatCommand, HeadlessAutoplayOfSongZeroIsAWonPlayWithNoMissAndOnlyJsonOnStdout) {
    // No --quiet: the engine's log must still stay out of the JSON.
    const CommandRun r =
        run(exe() + " --headless --autoplay --data-dir " + dir.file("data") + " play 0 --json",
            dir.file("err.txt"));
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "stdout is one JSON object:\n" << r.out;
    for (const char* key :
         {"score", "perfect", "nice", "great", "miss", "storms", "chartSize", "frames"}) {
        ASSERT_TRUE(j.contains(key) && j[key].is_number_integer()) << key;
    }
    EXPECT_TRUE(j["won"].get<bool>());
    EXPECT_EQ(j["miss"].get<int>(), 0);
    EXPECT_GT(j["chartSize"].get<int>(), 100);
    EXPECT_GT(j["score"].get<int>(), 0);
    EXPECT_FALSE(j["grade"].get<std::string>().empty());
    // Song 0 lasts about 110 s: that many frames of 1/60 s, plus the set-up and banner.
    EXPECT_GT(j["frames"].get<int>(), 100 * 60);
    EXPECT_DOUBLE_EQ(j["accuracy"].get<double>(), 100.0);
    EXPECT_EQ(j["longestStreak"].get<int>(), j["keys"]["perfect"].get<int>())
        << "no miss: one streak of every key (the hold ticks are no keys)";
    // The play and the total reached the score history in the data folder.
    history::ScoreHistory history(dir.file("data"));
    const std::vector<history::ScoreHistory::Play> plays = history.allPlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].won);
    EXPECT_EQ(plays[0].song.builtinIndex, 0);
    EXPECT_EQ(plays[0].title, "Battleground");
    EXPECT_EQ(plays[0].score, j["score"].get<int>());
    EXPECT_EQ(plays[0].perfect, j["perfect"].get<int>());
    EXPECT_EQ(plays[0].longestStreak, j["longestStreak"].get<int>());
    EXPECT_EQ(plays[0].difficulty, "normal");
    EXPECT_EQ(plays[0].grade, 6);
    ASSERT_TRUE(plays[0].keys.has_value());
    EXPECT_EQ(plays[0].keys->perfect, j["keys"]["perfect"].get<int>());
    EXPECT_EQ(plays[0].keys->miss, 0);
    EXPECT_EQ(plays[0].keys->holdTicks, j["holdTicks"].get<int>());
    EXPECT_GT(plays[0].keys->holdTicks, 0) << "song 0 has holds";
    EXPECT_EQ(plays[0].keys->perfect + plays[0].keys->holdTicks, plays[0].perfect);
    EXPECT_EQ(history.bestTotals(10).size(), 1u);
}

TEST_F(FallbeatCommand, DifficultiesChartAndPlayTheirOwnKeys) {
    auto keysOf = [this](const std::string& args) {
        const CommandRun r = run(exe() + " --quiet chart 9 --json" + args, dir.file("err.txt"));
        EXPECT_EQ(r.status, 0) << args;
        const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
        return j.is_discarded() ? -1 : int(j["keys"].size());
    };
    const int easy = keysOf(" --difficulty easy");
    const int normal = keysOf("");
    EXPECT_EQ(keysOf(" --difficulty NORMAL"), normal);
    const int hard = keysOf(" --difficulty hard");
    EXPECT_LT(easy, normal);
    EXPECT_LT(normal, hard);

    const CommandRun r =
        run(exe() + " --headless --autoplay --data-dir " + dir.file("data") +
                " play 9 --difficulty easy --json --save-replay " + dir.file("easy.json"),
            dir.file("err.txt"));
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["difficulty"], "easy");
    EXPECT_EQ(j["chartSize"].get<int>(), easy);
    EXPECT_TRUE(j["won"].get<bool>());
    const std::vector<history::ScoreHistory::Play> plays =
        history::ScoreHistory(dir.file("data")).allPlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].difficulty, "easy");
    std::ifstream easyReplay(dir.file("easy.json"));
    const nlohmann::json easyFile = nlohmann::json::parse(easyReplay, nullptr, false);
    EXPECT_EQ(easyFile["difficulty"], "easy");
    EXPECT_EQ(easyFile["chart"].size(), std::size_t(easy)) << "the replay carries its chart";
    // Its replay scores the Easy chart again without being told.
    const CommandRun again = run(exe() + " --quiet --headless --data-dir " + dir.file("again") +
                                     " play 9 --replay " + dir.file("easy.json") + " --json",
                                 dir.file("err.txt"));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(withoutFrames(again.out), withoutFrames(r.out));

    for (const std::string args : {"chart 9 --difficulty medium", "play 9 --difficulty 3"}) {
        SCOPED_TRACE(args);
        const CommandRun bad =
            run(exe() + " --quiet --headless --data-dir " + dir.file("data") + " " + args,
                dir.file("err.txt"));
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(readFile(dir.file("err.txt")).find("unknown difficulty"), std::string::npos);
    }
}

TEST_F(FallbeatCommand, APlayNobodyPlaysIsLostWithNoGradeAndATable) {
    const CommandRun r = run(exe() + " --quiet --headless --data-dir " + dir.file("data") +
                                 " --save-replay " + dir.file("lost.json") + " play 3",
                             dir.file("err.txt"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("game over"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Miss       10"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Grade      -"), std::string::npos) << r.out;
    history::ScoreHistory history(dir.file("data"));
    const std::vector<history::ScoreHistory::Play> plays = history.allPlays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_FALSE(plays[0].won);
    EXPECT_EQ(plays[0].grade, -1);
    EXPECT_EQ(plays[0].miss, 10);
    EXPECT_EQ(plays[0].song.builtinIndex, 3);
    EXPECT_EQ(plays[0].replay, dir.file("lost.json")) << "the play's replay, once written";
    EXPECT_TRUE(std::filesystem::exists(plays[0].replay));
}

TEST_F(FallbeatCommand, BadSongsAreRefusedWithAMessage) {
    for (const std::string song : {"15", "no-such-file.mp3"}) {
        const CommandRun r = run(exe() + " --quiet --headless --data-dir " + dir.file("data") +
                                     " play " + song + " --json",
                                 dir.file("err.txt"));
        EXPECT_EQ(r.status, 2) << song;
        EXPECT_TRUE(r.out.empty()) << r.out;
        std::ifstream err(dir.file("err.txt"));
        const std::string text((std::istreambuf_iterator<char>(err)), {});
        EXPECT_NE(text.find("no such song"), std::string::npos) << text;
    }
}

// Songs whose analysis gives no keys end at once with the cause, and no results: a play of
// one would wait for ever for keys that never fall.
TEST_F(FallbeatCommand, SongsWithoutKeysAreRefusedWithTheirCauseAndNoResults) {
    using namespace media::test;
    const std::string good = dir.file("good.wav");
    ASSERT_TRUE(writeAudio(good, clicks(44100, 1.0, {100}), 44100, 1));
    std::ifstream in(good, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), {});
    std::string noise(20000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) {
        noise[i] = char((i * 2654435761u) >> 13);
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.wav", ""},
        {"header-only.wav", wav.substr(0, 44)},
        {"lying-header.wav", wav.substr(0, 1044)},
        {"noise.flac", noise},
    };
    std::vector<std::string> songs;
    for (const auto& c : cases) {
        writeText(dir.file(c.name), c.bytes);
        songs.push_back(dir.file(c.name));
    }
    songs.push_back(dir.file("silence.wav"));
    ASSERT_TRUE(writeAudio(songs.back(), std::vector<float>(441000, 0.0f), 44100, 1));
    songs.push_back(dir.file("short.wav"));
    ASSERT_TRUE(writeAudio(songs.back(), sine(44100, 1, 0.2, 440), 44100, 1));

    for (const std::string& song : songs) {
        for (const bool json : {true, false}) {
            const CommandRun r =
                run(exe() + " --quiet --headless --autoplay --data-dir " + dir.file("data") +
                        " play " + song + (json ? " --json" : ""),
                    dir.file("err.txt"));
            EXPECT_EQ(r.status, 1) << song;
            std::ifstream err(dir.file("err.txt"));
            const std::string text((std::istreambuf_iterator<char>(err)), {});
            EXPECT_NE(text.find(song + " cannot be played: "), std::string::npos) << text;
            if (!json) {
                EXPECT_EQ(r.out, "") << song;
                continue;
            }
            const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
            ASSERT_TRUE(j.is_object()) << r.out;
            EXPECT_EQ(j.size(), 1u) << r.out;
            EXPECT_NE(j.value("error", "").find(song), std::string::npos) << r.out;
        }
    }
}

TEST_F(FallbeatCommand, DeviceSongIsAnalysedByTheHostAndPlayed) {
    using namespace media::test;
    const std::string song = dir.file("beats.wav");
    std::vector<double> clickTimes;
    for (double t = 1500; t < 11000; t += 600) {
        clickTimes.push_back(t);
    }
    ASSERT_TRUE(writeAudio(song, clicks(44100, 12.0, clickTimes), 44100, 1));
    const CommandRun r = run(exe() + " --quiet --headless --autoplay --data-dir " +
                                 dir.file("data") + " play " + song + " --json",
                             dir.file("err.txt"));
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["won"].get<bool>()) << r.out;
    EXPECT_GT(j["chartSize"].get<int>(), 8) << r.out;
    EXPECT_EQ(j["miss"].get<int>(), 0) << r.out;
}

TEST_F(FallbeatCommand, WindowUnderAVirtualDisplayDrawsARealPicture) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): no window test";
    }
    // The GPU renderer in the window's GL context (the default), and SDL's renderer.
    for (const std::string renderer : {"gles", "software"}) {
        SCOPED_TRACE(renderer);
        const std::string shot = dir.file("window-" + renderer + ".png");
        // The X11 and D-Bus client libraries keep a few allocations to the end of the process;
        // leak checking of the game's own code is done by the headless runs above.
        const CommandRun r =
            run("LSAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 "
                "1280x720x24' " +
                    exe() + " --verbose --renderer " + renderer + " --frames 120 --screenshot " +
                    shot + " --data-dir " + dir.file("data"),
                dir.file("err.txt"));
        ASSERT_EQ(r.status, 0) << r.out;
        std::ifstream err(dir.file("err.txt"));
        const std::string log((std::istreambuf_iterator<char>(err)), {});
        EXPECT_EQ(log.find("the window draws with OpenGL ES") != std::string::npos,
                  renderer == "gles")
            << log;
        engine::Image image;
        ASSERT_TRUE(image.initWithImageFile(shot));
        EXPECT_EQ(image.getWidth(), 1280);
        EXPECT_EQ(image.getHeight(), 720);
        // A real picture: many colours, and most of the frame is not black.
        std::set<uint32_t> colours;
        size_t lit = 0;
        const std::vector<uint8_t>& px = image.getPixels();
        for (size_t i = 0; i + 3 < px.size(); i += 4 * 7) {
            colours.insert(uint32_t(px[i]) << 16 | uint32_t(px[i + 1]) << 8 | px[i + 2]);
            lit += (px[i] + px[i + 1] + px[i + 2]) > 30 ? 1 : 0;
        }
        EXPECT_GT(colours.size(), 500u);
        EXPECT_GT(lit, px.size() / (4 * 7) / 2);
    }
}

TEST_F(FallbeatCommand, AudioOffsetIsKeptInTheSettingsStoreBesideTheRecord) {
    const CommandRun r = run(exe() +
                                 " --quiet --headless --frames 3 --audio-offset 35.5 "
                                 "--data-dir " +
                                 dir.file("data"),
                             dir.file("err.txt"));
    ASSERT_EQ(r.status, 0);
    std::ifstream store(dir.file("data/UserDefault.xml"));
    const std::string xml((std::istreambuf_iterator<char>(store)), {});
    EXPECT_NE(xml.find("fallbeat.audioOffsetMs"), std::string::npos) << xml;
    EXPECT_NE(xml.find("35.5"), std::string::npos) << xml;
    EXPECT_NE(xml.find("lifeCount"), std::string::npos) << "the record is there too:\n" << xml;
}

TEST_F(FallbeatCommand, BadAudioOffsetsAreRefusedAndAStoredOneIsIgnored) {
    for (const char* value : {"nan", "inf", "-5000", "500.5", "soon"}) {
        const CommandRun r = run(exe() + " --quiet --headless --frames 1 --audio-offset " + value +
                                     " --data-dir " + dir.file("data"),
                                 dir.file("err.txt"));
        EXPECT_NE(r.status, 0) << value;
        std::ifstream err(dir.file("err.txt"));
        const std::string text((std::istreambuf_iterator<char>(err)), {});
        EXPECT_NE(
            text.find(std::string(value) + " is not a number of milliseconds from -500 to 500"),
            std::string::npos)
            << text;
        EXPECT_FALSE(std::ifstream(dir.file("data/UserDefault.xml")).good())
            << "nothing stored for " << value;
    }
    for (const char* stored : {"nan", "-5000"}) {
        std::filesystem::create_directories(dir.file("data"));
        media::test::writeText(dir.file("data/UserDefault.xml"),
                               std::string("<userDefault version=\"1\"><double "
                                           "key=\"fallbeat.audioOffsetMs\" value=\"") +
                                   stored + "\"/></userDefault>");
        const CommandRun r = run(exe() + " --headless --frames 1 --data-dir " + dir.file("data"),
                                 dir.file("err.txt"));
        EXPECT_EQ(r.status, 0) << stored;
        std::ifstream err(dir.file("err.txt"));
        const std::string text((std::istreambuf_iterator<char>(err)), {});
        EXPECT_NE(text.find("the stored audio offset"), std::string::npos) << text;
        EXPECT_NE(text.find("ignored"), std::string::npos) << text;
    }
}

// By default the log shows warnings and errors only, and a refusal is one line naming the file
// and the cause; --verbose adds the info lines.
TEST_F(FallbeatCommand, ARefusalIsOneLineAndInfoLinesNeedVerbose) {
    auto errText = [this] {
        std::ifstream err(dir.file("err.txt"));
        return std::string((std::istreambuf_iterator<char>(err)), {});
    };
    const std::string data = " --headless --data-dir " + dir.file("data");
    run(exe() + data + " --frames 3", dir.file("err.txt"));
    EXPECT_EQ(errText().find("[info]"), std::string::npos) << errText();
    run(exe() + data + " --frames 3 --verbose", dir.file("err.txt"));
    EXPECT_NE(errText().find("[info] desktop: first frame drawn"), std::string::npos) << errText();

    const std::string noise = dir.file("noise.mp3");
    media::test::writeText(noise, std::string(5000, 'x'));
    const struct {
        std::string song;
        int status;
        std::string line;
    } cases[] = {
        {"no-such-file.mp3", 2,
         "fallbeat: no such song: no-such-file.mp3 (a built-in index 0-14 or an audio file)\n"},
        {noise, 1, "fallbeat: " + noise + " cannot be played: not an audio file"},
    };
    for (const auto& c : cases) {
        const CommandRun r = run(exe() + data + " play " + c.song, dir.file("err.txt"));
        EXPECT_EQ(r.status, c.status) << c.song;
        const std::string text = errText();
        EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST_F(FallbeatCommand, GlobalOptionsWorkBeforeOrAfterTheChartAndRenderSubcommands) {
    const std::string png = dir.file("scene.png");
    const std::string noPackage = dir.file("empty");
    struct Case {
        std::string args;
        int status;
        bool logged; // the engine log reached standard error
    };
    const Case cases[] = {
        {"render NoSuch.csb " + png, 1, true},
        {"--quiet render NoSuch.csb " + png, 1, false},
        {"render NoSuch.csb " + png + " --quiet", 1, false},
        {"--quiet render GameMainLayer.csb " + png + " --no-bg", 0, false},
        {"render GameMainLayer.csb " + png + " --root " + noPackage + " --quiet", 1, false},
        {"--root " + noPackage + " --quiet render GameMainLayer.csb " + png, 1, false},
        {"--quiet chart 0 --json", 0, false},
        {"chart 0 --json --quiet --headless --data-dir " + dir.file("data"), 0, false},
    };
    for (const Case& c : cases) {
        std::remove(png.c_str());
        const CommandRun r = run(exe() + " " + c.args, dir.file("err.txt"));
        const std::string err = readFile(dir.file("err.txt"));
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << err;
        EXPECT_EQ(err.find("[error]") != std::string::npos, c.logged) << c.args << "\n" << err;
        if (c.args.find("render ") != std::string::npos && c.status == 0) {
            engine::Image image;
            EXPECT_TRUE(image.initWithImageFile(png)) << c.args;
            EXPECT_EQ(image.getWidth(), 1280) << c.args;
        }
        if (c.args.find("chart 0") != std::string::npos) {
            const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
            ASSERT_FALSE(j.is_discarded()) << c.args << "\n" << r.out;
            EXPECT_GT(j["keys"].size(), 100u) << c.args;
        }
    }
}

TEST_F(FallbeatCommand, SubcommandsNameThemselvesAsCalled) {
    for (const std::string name : {"chart", "render"}) {
        const CommandRun help = run(exe() + " " + name + " --help", dir.file("err.txt"));
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_NE(help.out.find("Usage: fallbeat " + name + " "), std::string::npos) << help.out;
        EXPECT_EQ(help.out.find("fallbeat-"), std::string::npos) << help.out;
    }
    const CommandRun bad = run(exe() + " --quiet chart 15", dir.file("err.txt"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(readFile(dir.file("err.txt")).find("fallbeat chart: built-in song index"),
              std::string::npos);
}

// A data folder nothing can be written to (sysfs refuses new files, even to root): the play's
// results are printed, the loss is told once, and the exit status says so.
TEST_F(FallbeatCommand, AnUnwritableDataFolderGivesTheResultsAndItsOwnExitStatus) {
    const std::string folder = "/sys/kernel";
    if (!std::filesystem::is_directory(folder) || std::ofstream(folder + "/fallbeat-probe")) {
        GTEST_SKIP() << folder << " is not an unwritable folder here";
    }
    const CommandRun r =
        run(exe() + " --verbose --headless --autoplay --data-dir " + folder + " play 1 --json",
            dir.file("err.txt"));
    EXPECT_EQ(r.status, 3);
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_TRUE(j["won"].get<bool>());
    std::ifstream err(dir.file("err.txt"));
    std::string text((std::istreambuf_iterator<char>(err)), {});
    auto count = [&text](const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("UserDefault: cannot save"), 1) << text;
    EXPECT_EQ(count("tip \"Progress cannot be saved\" shown"), 1) << text;
    EXPECT_EQ(count("fallbeat: the results could not be saved in the data folder"), 1) << text;
}

// A settings file without its owner's write bit is the player's wish that it stays: the play
// goes on, nothing replaces the file, and the window tells it once.
TEST_F(FallbeatCommand, AReadOnlySettingsFileIsLeftAloneAndToldOnce) {
    const std::string data = dir.file("ro");
    std::filesystem::create_directories(data);
    const std::string store = data + "/UserDefault.xml";
    std::ofstream(store) << "<userDefault version=\"1\"></userDefault>";
    std::filesystem::permissions(store, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    const std::string before = readFile(store);
    const CommandRun r =
        run(exe() + " --verbose --headless --frames 400 --data-dir " + data, dir.file("err.txt"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(store), before) << "the file is not replaced";
    const std::string text = readFile(dir.file("err.txt"));
    EXPECT_NE(text.find("tip \"The settings file is read-only: progress is not kept\" shown"),
              std::string::npos)
        << text;
}
} // namespace

namespace {

// Every screen from the keyboard alone, headless on an input script: the title, the song list,
// a play paused, resumed, paused and restarted, paused and quit, the shop, the title again, the
// quit question cancelled and then confirmed. The screens reached are the log's "screen" lines.
TEST_F(FallbeatCommand, AnInputScriptDrivesEveryScreenFromTheKeyboard) {
    const std::string script = dir.file("flow.txt");
    std::ofstream(script) << "# ms key down|up NAME\n"
                             "3000 key down Return\n3050 key up Return\n"   // built-in songs
                             "5000 key down Return\n5050 key up Return\n"   // row 1: a play
                             "8000 key down Escape\n8050 key up Escape\n"   // pause
                             "9000 key down Space\n9050 key up Space\n"     // resume
                             "10000 key down Escape\n10050 key up Escape\n" // pause
                             "10100 key down R\n10150 key up R\n"           // restart
                             "13000 key down Space\n13050 key up Space\n"   // pause
                             "13100 key down Q\n13150 key up Q\n"           // quit: 4 lives
                             "15000 key down Up\n15050 key up Up\n"         // to the buy button
                             "15100 key down Return\n15150 key up Return\n" // the shop
                             "16000 key down Escape\n16050 key up Escape\n" // closes the shop
                             "17000 key down Escape\n17050 key up Escape\n" // the title
                             "18000 key down Escape\n18050 key up Escape\n" // the quit question
                             "18500 touch down 0 640 290\n18550 touch up 0 640 290\n" // under it
                             "19000 key down Escape\n19050 key up Escape\n"           // cancelled
                             "20000 key down Escape\n20050 key up Escape\n"           // asked again
                             "21000 key down Return\n21050 key up Return\n";          // quit
    const std::string err = dir.file("err.txt");
    const CommandRun r = run(exe() + " --headless --verbose --data-dir " + dir.file("data") +
                                 " --input " + script + " --frames 3000",
                             err);
    EXPECT_EQ(r.status, 0);
    std::ifstream log(err);
    std::vector<std::string> screens;
    double lastMs = 0;
    for (std::string line; std::getline(log, line);) {
        const size_t at = line.find("desktop: screen ");
        if (at != std::string::npos) {
            const std::string rest = line.substr(at + 16);
            screens.push_back(rest.substr(0, rest.find(" at ")));
            lastMs = std::atof(rest.substr(rest.find(" at ") + 4).c_str());
        }
    }
    const std::vector<std::string> expected = {"StartScene",
                                               "GameMainScene",
                                               "GameScene",
                                               "GameScene + PauseLayer",
                                               "GameScene",
                                               "GameScene + PauseLayer",
                                               "GameScene",
                                               "GameScene + PauseLayer",
                                               "GameMainScene",
                                               "GameMainScene + LifeShopLayer",
                                               "GameMainScene",
                                               "StartScene",
                                               "StartScene + QuitQuestion",
                                               "StartScene",
                                               "StartScene + QuitQuestion"};
    ASSERT_FALSE(screens.empty());
    screens.erase(screens.begin()); // the loading scene
    EXPECT_EQ(screens, expected);
    EXPECT_LT(lastMs, 21000) << "the game quit on the confirmation, before the frame limit";
}

TEST_F(FallbeatCommand, ABadInputScriptIsRefusedWithItsLine) {
    const std::string script = dir.file("bad.txt");
    std::ofstream(script) << "100 key down Escape\n50 key up Escape\n";
    const std::string err = dir.file("err.txt");
    const CommandRun r = run(
        exe() + " --headless --quiet --data-dir " + dir.file("data") + " --input " + script, err);
    EXPECT_EQ(r.status, 1);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("line 2: the time goes backwards"), std::string::npos) << text;
}

} // namespace

namespace {

// A scripted play with uneven frame times and a pause, recorded, then scored again from its
// replay, alone and through the drawn play field at other frame times: each gives the recorded
// results, field for field. A replay whose inputs were moved no longer reaches them, and says so.
TEST_F(FallbeatCommand, AReplayReproducesItsPlayExactly) {
    std::vector<std::pair<double, std::string>> events;
    double t = 1000;
    const char lanes[] = {'D', 'F', 'J', 'K'};
    for (int i = 0; t < 20000; ++i) {
        const std::string key(1, lanes[i % 4]);
        events.emplace_back(t, " key down " + key);
        events.emplace_back(t + 19 + i % 7, " key up " + key);
        t += 23 + (i * 13) % 17;
        if (i == 300) {
            events.emplace_back(t + 30, " key down Escape");
            events.emplace_back(t + 40, " key up Escape");
            events.emplace_back(t + 777, " key down Space");
            events.emplace_back(t + 790, " key up Space");
            t += 800;
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string script;
    for (const auto& [ms, event] : events) {
        script += std::to_string(ms) + event + "\n";
    }
    std::ofstream(dir.file("mash.txt")) << script;
    const std::string err = dir.file("err.txt");
    const std::string replay = dir.file("play.json");
    const CommandRun recorded =
        run(exe() + " --quiet --headless --data-dir " + dir.file("rec") + " play 0 --input " +
                dir.file("mash.txt") + " --frame-ms 11,23,17.5,29,8 --save-replay " + replay +
                " --json --frames 20000",
            err);
    ASSERT_EQ(recorded.status, 0);
    const nlohmann::json expected = withoutFrames(recorded.out);
    EXPECT_GT(expected["perfect"].get<int>() + expected["nice"].get<int>() +
                  expected["great"].get<int>(),
              20)
        << "the script hits keys";
    for (const std::string frames : {"", " --frame-ms 33.333"}) {
        const CommandRun again = run(exe() + " --quiet --headless --data-dir " + dir.file("again") +
                                         frames + " play 0 --replay " + replay + " --json",
                                     err);
        EXPECT_EQ(again.status, 0) << frames << readFile(err);
        EXPECT_EQ(withoutFrames(again.out), expected) << "scored again" << frames;
    }

    // Every input a little later: the keys meet them elsewhere.
    std::ifstream in(replay);
    nlohmann::json file = nlohmann::json::parse(in);
    for (auto& input : file["inputs"]) {
        input[0] = input[0].get<double>() * 1.01;
    }
    std::ofstream(dir.file("changed.json")) << file.dump();
    const CommandRun changed = run(exe() + " --quiet --headless --data-dir " + dir.file("ch") +
                                       " play 0 --replay " + dir.file("changed.json") + " --json",
                                   err);
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(readFile(err).find("differ from the recorded"), std::string::npos) << readFile(err);
}

// Presses written by hand at known offsets from the keys' moments: scored without drawing and
// through the drawn play field at five frame patterns, every offset is judged as given, within a
// microsecond, with the same judgements and score.
TEST_F(FallbeatCommand, HandWrittenPressesAreJudgedAtTheirOwnSongTimesAtEveryFrameRate) {
    const std::string song = dir.file("clicks.wav");
    ASSERT_TRUE(media::test::writeAudio(song, media::test::clicks(44100, 9.0, {}), 44100, 1));
    nlohmann::json chart = nlohmann::json::array();
    nlohmann::json inputs = nlohmann::json::array();
    const double offsets[] = {-90, -60, -35, -12, 0, 9, 33, 41, 70, 80};
    std::vector<std::pair<double, std::array<int, 2>>> list;
    for (int i = 0; i < 10; ++i) {
        const int time = 2000 + 600 * i;
        const int lane = 1 + i % 4;
        chart.push_back({time, 1, 0.0, lane});
        const double moment = time - 189.893661;
        list.push_back({moment + offsets[i], {lane, 1}});
        list.push_back({moment + offsets[i] + 40, {lane, 0}});
    }
    std::sort(list.begin(), list.end());
    for (const auto& [ms, what] : list) {
        inputs.push_back({ms, what[0], what[1]});
    }
    const nlohmann::json replay = {{"format", 2}, {"song", song},   {"difficulty", "normal"},
                                   {"seed", 5},   {"chart", chart}, {"inputs", inputs}};
    std::ofstream(dir.file("hand.json")) << replay.dump();
    const std::string err = dir.file("err.txt");
    const CommandRun scored = run(exe() + " --quiet --headless --data-dir " + dir.file("d") +
                                      " play --replay " + dir.file("hand.json") + " --json",
                                  err);
    ASSERT_EQ(scored.status, 0) << readFile(err);
    const nlohmann::json expected = withoutFrames(scored.out);
    ASSERT_EQ(expected["hits"].size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const nlohmann::json& hit = expected["hits"][i];
        EXPECT_EQ(hit["lane"], 1 + i % 4);
        EXPECT_NEAR(hit["time"].get<double>(), 2000 + 600 * i - 189.893661, 0.002);
        EXPECT_NEAR(hit["offsetMs"].get<double>(), offsets[i], 0.002) << i;
    }
    EXPECT_EQ(expected["hits"][0]["judgement"], "great");
    EXPECT_EQ(expected["hits"][4]["judgement"], "perfect");
    EXPECT_EQ(expected["hits"][9]["judgement"], "nice");
    for (const char* frames : {"33.333", "16.667", "6.944", "4.167", "11,23,17.5,29,8"}) {
        const CommandRun drawn =
            run(exe() + " --quiet --headless --data-dir " + dir.file("d") + " --frame-ms " +
                    frames + " play --replay " + dir.file("hand.json") + " --json",
                err);
        EXPECT_EQ(drawn.status, 0) << frames << " " << readFile(err);
        EXPECT_EQ(withoutFrames(drawn.out), expected) << frames;
    }
}

// Lane keys stored by the settings screen play the lanes, script keys included; the default
// keys then play nothing.
TEST_F(FallbeatCommand, ReboundLaneKeysPlayTheSameAsTheDefaultsAndTheDefaultsNoLonger) {
    auto script = [](const char* keys) {
        std::vector<std::pair<double, std::string>> events;
        double t = 1000;
        for (int i = 0; t < 20000; ++i) {
            const std::string key(1, keys[i % 4]);
            events.emplace_back(t, " key down " + key);
            events.emplace_back(t + 19 + i % 7, " key up " + key);
            t += 23 + (i * 13) % 17;
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        for (const auto& [ms, event] : events) {
            text += std::to_string(ms) + event + "\n";
        }
        return text;
    };
    std::ofstream(dir.file("dfjk.txt")) << script("DFJK");
    std::ofstream(dir.file("qwop.txt")) << script("QWOP");
    auto play = [&](const std::string& data, const std::string& input) {
        const CommandRun r =
            run(exe() + " --quiet --headless --data-dir " + dir.file(data) + " play 0 --input " +
                    dir.file(input) + " --json --frames 20000",
                dir.file("err.txt"));
        EXPECT_EQ(r.status, 0) << data << " " << input;
        return nlohmann::json::parse(r.out);
    };
    const nlohmann::json byDefault = play("default", "dfjk.txt");
    EXPECT_GT(byDefault["perfect"].get<int>() + byDefault["nice"].get<int>() +
                  byDefault["great"].get<int>(),
              20);
    for (const char* folder : {"qwop1", "qwop2"}) {
        std::filesystem::create_directories(dir.file(folder));
        std::string xml = "<userDefault version=\"1\">";
        const char* keys[] = {"Q", "w", "79", "P"}; // a name in either case, or a character code
        for (int lane = 0; lane < 4; ++lane) {
            xml += "<string key=\"fallbeat.laneKey" + std::to_string(lane + 1) + "\" value=\"" +
                   keys[lane] + "\"/>";
        }
        media::test::writeText(dir.file(std::string(folder) + "/UserDefault.xml"),
                               xml + "</userDefault>");
    }
    EXPECT_EQ(play("qwop1", "qwop.txt"), byDefault);
    const nlohmann::json old = play("qwop2", "dfjk.txt");
    EXPECT_EQ(old["perfect"].get<int>() + old["nice"].get<int>() + old["great"].get<int>(), 0)
        << old.dump();
}

TEST_F(FallbeatCommand, AnAutoplayReplayReproducesItsPlayAndAReplayOfAnotherSongIsRefused) {
    const std::string err = dir.file("err.txt");
    const std::string replay = dir.file("bot.json");
    const CommandRun recorded =
        run(exe() + " --quiet --headless --autoplay --data-dir " + dir.file("rec") +
                " play 3 --frame-ms 9,31,16 --save-replay " + replay + " --json",
            err);
    ASSERT_EQ(recorded.status, 0);
    const CommandRun again = run(exe() + " --quiet --headless --data-dir " + dir.file("again") +
                                     " play 3 --replay " + replay + " --json",
                                 err);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(withoutFrames(again.out), withoutFrames(recorded.out));
    const CommandRun other = run(exe() + " --quiet --headless --data-dir " + dir.file("o") +
                                     " play 2 --replay " + replay + " --json",
                                 err);
    EXPECT_EQ(other.status, 2);
    std::ofstream(dir.file("cut.json")) << "{\"format\": 1, \"song\": \"3\"";
    const CommandRun cut = run(exe() + " --quiet --headless --data-dir " + dir.file("c") +
                                   " play 3 --replay " + dir.file("cut.json") + " --json",
                               err);
    EXPECT_EQ(cut.status, 1) << "a damaged replay is refused";
    EXPECT_TRUE(cut.out.empty());

    // A replay recorded frame by frame by an older game is refused, saying so.
    std::ofstream(dir.file("old.json"))
        << R"({"format": 1, "song": "3", "frameTimes": [0.016], "inputs": []})";
    const CommandRun old = run(exe() + " --quiet --headless --data-dir " + dir.file("c") +
                                   " play 3 --replay " + dir.file("old.json") + " --json",
                               err);
    EXPECT_EQ(old.status, 1);
    EXPECT_NE(readFile(err).find("format 1"), std::string::npos) << readFile(err);

    // Numbers out of range are refused before they are converted.
    std::ifstream in(replay);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object());
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, nlohmann::json>>{{"seed", 1e30},
                                                             {"seed", -1},
                                                             {"inputs", {{1e10, 1, 1}}},
                                                             {"inputs", {{100, 9, 1}}},
                                                             {"chart", {{1000, 1, -5, 1}}},
                                                             {"song", 15}}) {
        nlohmann::json bad = j;
        bad[key] = value;
        std::ofstream(dir.file("bad.json")) << bad.dump();
        const CommandRun r = run(exe() + " --quiet --headless --data-dir " + dir.file("b") +
                                     " play --replay " + dir.file("bad.json") + " --json",
                                 err);
        EXPECT_EQ(r.status, 1) << key << " " << value.dump();
    }

    // A replay whose grade was given by older grade steps still reproduces its play: its counts
    // and its hash are the play, the grade is given by the rules of the game playing it back.
    nlohmann::json regraded = j;
    ASSERT_EQ(regraded["result"]["grade"], "SSS");
    regraded["result"]["grade"] = "D";
    std::ofstream(dir.file("regraded.json")) << regraded.dump();
    const CommandRun graded = run(exe() + " --quiet --headless --data-dir " + dir.file("g") +
                                      " play 3 --replay " + dir.file("regraded.json") + " --json",
                                  err);
    EXPECT_EQ(graded.status, 0) << readFile(err);
    EXPECT_EQ(withoutFrames(graded.out), withoutFrames(recorded.out));
    regraded["result"]["miss"] = 1;
    std::ofstream(dir.file("regraded.json")) << regraded.dump();
    EXPECT_EQ(run(exe() + " --quiet --headless --data-dir " + dir.file("g") + " play 3 --replay " +
                      dir.file("regraded.json") + " --json",
                  err)
                  .status,
              1)
        << "other counts are another play";
}

// A song whose audio ends before its chart: the keys it never showed are missed, so a play of a
// cut file is lost, not won at 100 %; the log and the results say the song ended early.
TEST_F(FallbeatCommand, ASongThatEndsBeforeItsChartMissesTheKeysNeverShown) {
    const std::string song = dir.file("short.wav");
    ASSERT_TRUE(media::test::writeAudio(song, media::test::clicks(44100, 3.0, {}), 44100, 1));
    nlohmann::json chart = nlohmann::json::array();
    nlohmann::json inputs = nlohmann::json::array();
    for (int i = 0; i < 25; ++i) {
        const int time = 2000 + 400 * i;
        chart.push_back({time, 1, 0.0, 1 + i % 4});
        inputs.push_back({time - 189.894, 1 + i % 4, 1});
        inputs.push_back({time - 149.894, 1 + i % 4, 0});
    }
    const nlohmann::json replay = {
        {"format", 2}, {"song", song}, {"seed", 1}, {"chart", chart}, {"inputs", inputs}};
    std::ofstream(dir.file("cut.json")) << replay.dump();
    const std::string err = dir.file("err.txt");
    for (const std::string frames : {"", " --frame-ms 16.667"}) {
        const CommandRun r = run(exe() + " --headless --data-dir " + dir.file("d") + frames +
                                     " play --replay " + dir.file("cut.json") + " --json",
                                 err);
        ASSERT_EQ(r.status, 0) << frames << readFile(err);
        const nlohmann::json j = nlohmann::json::parse(r.out);
        EXPECT_FALSE(j["won"].get<bool>()) << frames;
        EXPECT_TRUE(j["songEndedEarly"].get<bool>()) << frames;
        EXPECT_EQ(j["miss"], 10) << frames << ": ten misses lose";
        EXPECT_GT(j["keysNeverShown"].get<int>(), 0) << frames;
        // Three keys pressed before the end at 3 s, then the tenth of the nineteen never shown.
        EXPECT_EQ(j["perfect"].get<int>(), 3) << frames;
        EXPECT_EQ(j["keysNeverShown"].get<int>(), 19) << frames;
        if (!frames.empty()) {
            EXPECT_NE(readFile(err).find("before 19 keys of its chart were shown"),
                      std::string::npos)
                << readFile(err);
        }
    }
}

// The lanes of `chart --seed N` are those a play with `--seed N` draws; a replay that cannot be
// written counts like the other stores: the results are printed and the exit status is 3.
TEST_F(FallbeatCommand, ASeedGivesTheChartsLanesAndAnUnwritableReplayIsReported) {
    const std::string err = dir.file("err.txt");
    const CommandRun chart = run(exe() + " --quiet chart 4 --json --seed 99", err);
    ASSERT_EQ(chart.status, 0);
    const nlohmann::json c = nlohmann::json::parse(chart.out);
    EXPECT_EQ(c["seed"], 99);
    std::filesystem::create_directories(dir.file("d"));
    std::ofstream(dir.file("d/replays")) << "not a folder";
    const CommandRun play =
        run(exe() + " --quiet --headless --autoplay --data-dir " + dir.file("d") +
                " play 4 --seed 99 --json --save-replay " + dir.file("d/replays/p.json"),
            err);
    EXPECT_EQ(play.status, 3) << readFile(err);
    const nlohmann::json p = nlohmann::json::parse(play.out);
    ASSERT_EQ(p["hits"].size(), c["keys"].size());
    int lanes = 0;
    for (std::size_t i = 0; i < c["keys"].size(); ++i) {
        EXPECT_EQ(p["hits"][i]["lane"], c["keys"][i]["lane"]) << i;
        lanes |= 1 << c["keys"][i]["lane"].get<int>();
    }
    EXPECT_EQ(lanes, 0x1e) << "all four lanes";
    const CommandRun other = run(exe() + " --quiet chart 4 --json --seed 100", err);
    EXPECT_NE(nlohmann::json::parse(other.out)["keys"], c["keys"]) << "another seed, other lanes";
}

// A device song's replay names its file with its size and modification time: the same path
// holding another file is refused, and so is a file that is gone.
TEST_F(FallbeatCommand, AReplayOfADeviceSongIsRefusedWhenItsFileChangedOrWentAway) {
    const std::string song = dir.file("song.wav");
    std::vector<double> clicks;
    for (int i = 0; i < 20; ++i) {
        clicks.push_back(1500 + 450 * i);
    }
    ASSERT_TRUE(media::test::writeAudio(song, media::test::clicks(44100, 11.0, clicks), 44100, 1));
    const std::string err = dir.file("err.txt");
    const std::string replay = dir.file("dev.json");
    const CommandRun recorded =
        run(exe() + " --quiet --headless --autoplay --data-dir " + dir.file("rec") + " play " +
                song + " --save-replay " + replay + " --json",
            err);
    ASSERT_EQ(recorded.status, 0) << readFile(err);
    const CommandRun same = run(exe() + " --quiet --headless --data-dir " + dir.file("rec") +
                                    " play --replay " + replay + " --json",
                                err);
    EXPECT_EQ(same.status, 0) << readFile(err);
    EXPECT_EQ(withoutFrames(same.out), withoutFrames(recorded.out));
    // Another file of the same size at the same path.
    std::filesystem::last_write_time(song, std::filesystem::last_write_time(song) +
                                               std::chrono::seconds(5));
    const CommandRun changed = run(exe() + " --quiet --headless --data-dir " + dir.file("rec") +
                                       " play --replay " + replay + " --json",
                                   err);
    EXPECT_EQ(changed.status, 2);
    EXPECT_NE(readFile(err).find("another file"), std::string::npos) << readFile(err);
    std::filesystem::remove(song);
    const CommandRun gone = run(exe() + " --quiet --headless --data-dir " + dir.file("rec") +
                                    " play --replay " + replay + " --json",
                                err);
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(readFile(err).find("cannot be opened"), std::string::npos) << readFile(err);
}

} // namespace

namespace {

// SETTINGS and RANKS from the keyboard alone: S opens SETTINGS, Return switches free play on,
// Escape goes back to the title; on the song list the arrows reach RANKS, Return opens it, Escape
// closes it. The store then holds the setting, under its own key.
TEST_F(FallbeatCommand, AnInputScriptReachesSettingsAndRanks) {
    const std::string script = dir.file("menus.txt");
    std::ofstream out(script);
    out << "3000 key down S\n3050 key up S\n"
           "3500 key down Return\n3550 key up Return\n"
           "4000 key down Escape\n4050 key up Escape\n"
           "5000 key down Return\n5050 key up Return\n";
    for (int i = 0; i < 6; ++i) { // past the five rows to the difficulty switch
        out << 7000 + 200 * i << " key down Down\n" << 7050 + 200 * i << " key up Down\n";
    }
    out << "8200 key down Right\n8250 key up Right\n" // HARD
           "8300 key down Right\n8350 key up Right\n" // RANKS
           "8500 key down Return\n8550 key up Return\n"
           "9500 key down Escape\n9550 key up Escape\n";
    out.close();
    const std::string err = dir.file("err.txt");
    const CommandRun r = run(exe() + " --headless --verbose --data-dir " + dir.file("data") +
                                 " --input " + script + " --frames 660",
                             err);
    EXPECT_EQ(r.status, 0);
    std::ifstream log(err);
    std::vector<std::string> screens;
    for (std::string line; std::getline(log, line);) {
        const size_t at = line.find("desktop: screen ");
        if (at != std::string::npos) {
            const std::string rest = line.substr(at + 16);
            screens.push_back(rest.substr(0, rest.find(" at ")));
        }
    }
    const std::vector<std::string> expected = {"StartScene",
                                               "SettingsScene",
                                               "StartScene",
                                               "GameMainScene",
                                               "GameMainScene + RanksLayer",
                                               "GameMainScene"};
    ASSERT_GE(screens.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(screens.end() - long(expected.size()), screens.end()),
              expected);
    std::ifstream store(dir.file("data/UserDefault.xml"));
    const std::string xml((std::istreambuf_iterator<char>(store)), {});
    EXPECT_NE(xml.find("fallbeat.freePlay\" value=\"true\""), std::string::npos) << xml;
}

} // namespace

// A play at 1.5x: the song runs a third faster (fewer frames), the windows are the player's real
// ms, and the replay keeps the rate, the starting scroll speed and each change of it (F3/F4),
// scoring the same again without drawing and through the drawn field.
TEST_F(FallbeatCommand, APlayAtARateAndItsScrollChangesAreKeptInItsReplay) {
    // The bot plays; the player makes the keys fall faster twice, then slower once.
    const std::string script = "3000 key down F4\n3010 key up F4\n3500 key down F4\n"
                               "3510 key up F4\n8000 key down F3\n8010 key up F3\n";
    std::ofstream(dir.file("mash.txt")) << script;
    const std::string err = dir.file("err.txt");
    const std::string replay = dir.file("fast.json");
    const CommandRun fast = run(exe() + " --quiet --headless --data-dir " + dir.file("rec") +
                                    " play 1 --autoplay --rate 1.5 --input " +
                                    dir.file("mash.txt") + " --save-replay " + replay + " --json",
                                err);
    ASSERT_EQ(fast.status, 0) << readFile(err);
    const nlohmann::json played = nlohmann::json::parse(fast.out);
    EXPECT_DOUBLE_EQ(played["rate"].get<double>(), 1.5);
    const CommandRun normal =
        run(exe() + " --quiet --headless --data-dir " + dir.file("n") + " play 1 --autoplay --json",
            err);
    ASSERT_EQ(normal.status, 0);
    const double ratio =
        played["frames"].get<double>() / nlohmann::json::parse(normal.out)["frames"].get<double>();
    EXPECT_NEAR(ratio, 1 / 1.5, 0.02) << "the song a third faster";

    const nlohmann::json file = nlohmann::json::parse(readFile(replay));
    EXPECT_DOUBLE_EQ(file["rate"].get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(file["scrollSeconds"].get<double>(), 1.1);
    ASSERT_EQ(file["scrollChanges"].size(), 3u);
    EXPECT_DOUBLE_EQ(file["scrollChanges"][1][1].get<double>(), 0.9);
    EXPECT_DOUBLE_EQ(file["scrollChanges"][2][1].get<double>(), 1.0);
    for (const std::string frames : {"", " --frame-ms 21"}) {
        const CommandRun again = run(exe() + " --quiet --headless --data-dir " + dir.file("again") +
                                         frames + " play 1 --replay " + replay + " --json",
                                     err);
        EXPECT_EQ(again.status, 0) << frames << readFile(err);
        EXPECT_EQ(withoutFrames(again.out), withoutFrames(fast.out)) << frames;
    }
    // The history keeps the play's rate.
    const CommandRun refused = run(exe() + " --quiet play 1 --rate 2.5 --headless", err);
    EXPECT_NE(refused.status, 0) << "a rate past 2.0 is refused";
}
