// The include check on the real tree, and on a small tree with one planted include per case.
#include "tests/layering/IncludeLayers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifdef FALLBEAT_LIBRARY_TABLE
constexpr const char* kTable = FALLBEAT_LIBRARY_TABLE;
#else
constexpr const char* kTable = "";
#endif

std::string lines(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) {
        out += s + "\n";
    }
    return out;
}

TEST(IncludeLayers, TheSourceTreeKeepsTheLayersAndTheLinks) {
    const char* root = std::getenv("FALLBEAT_SOURCE_DIR");
    ASSERT_TRUE(root != nullptr && *root != '\0') << "FALLBEAT_SOURCE_DIR is not set";
    layering::Libraries libraries;
    std::string error;
    ASSERT_TRUE(layering::readLibraries(kTable, libraries, error)) << error;
    // A table without the libraries would check nothing (a core-only build has no desktop).
    std::vector<std::string> expected = {"engine_base", "engine_ui", "media", "lumo", "game"};
    if (FALLBEAT_HAS_DESKTOP) {
        expected.push_back("desktop_host");
    }
    for (const std::string& name : expected) {
        ASSERT_TRUE(libraries.count(name) > 0 && !libraries[name].sources.empty()) << name;
    }
    const std::vector<std::string> problems = layering::check(root, libraries);
    EXPECT_TRUE(problems.empty()) << lines(problems);
}

// A tree of five layers: engine (base, ui), media, the kit, the game, a desktop host, a tool
// and a test helper, each library linking what a real one would.
class PlantedInclude : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() /
                 ("fallbeat-layers-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        for (const char* f :
             {"engine/base/Log.h", "engine/base/Log.cpp", "engine/ui/Sprite.h",
              "engine/ui/Sprite.cpp", "media/Mixer.h", "media/Mixer.cpp", "Classes/Lumo/Kit.h",
              "Classes/Lumo/Kit.cpp", "Classes/Game/Game.h", "Classes/Game/Game.cpp",
              "platform/desktop/Host.cpp", "tools/render/Preview.h", "tests/support/Fake.h",
              "tests/game/GameTest.cpp"}) {
            write(f, "");
        }
        m_libraries = {
            {"engine_base", {{"engine/base/Log.cpp"}, {}}},
            {"engine_ui", {{"engine/ui/Sprite.cpp"}, {"engine_base", "pugixml::pugixml"}}},
            {"media", {{"media/Mixer.cpp"}, {"engine_base"}}},
            {"lumo", {{"Classes/Lumo/Kit.cpp"}, {"engine_base"}}},
            {"game", {{"Classes/Game/Game.cpp"}, {"lumo", "media"}}},
            {"desktop", {{"platform/desktop/Host.cpp"}, {"game"}}},
        };
    }
    void TearDown() override { fs::remove_all(m_root); }

    void write(const std::string& file, const std::string& text) {
        fs::create_directories((m_root / file).parent_path());
        std::ofstream(m_root / file) << text;
    }

    fs::path m_root;
    layering::Libraries m_libraries;
};

TEST_F(PlantedInclude, IsReportedWhenItPointsUpOrPastTheLinks) {
    const struct {
        const char* file;
        const char* include;
        std::string problem; // "" when allowed
    } cases[] = {
        {"engine/base/Log.cpp", "\"media/Mixer.h\"", "media is above engine"},
        {"Classes/Lumo/Kit.cpp", "\"Classes/Game/Game.h\"", "Classes/Game is above Classes/Lumo"},
        {"platform/desktop/Host.cpp", "\"tests/support/Fake.h\"", "tests/bench is above platform"},
        {"Classes/Game/Game.h", "\"tools/render/Preview.h\"", "tools is above Classes/Game"},
        {"media/Mixer.cpp", "\"engine/ui/Sprite.h\"", "media does not link engine_ui"},
        {"media/Mixer.h", "<engine/ui/Sprite.h>", "media does not link engine_ui"},
        {"engine/ui/Sprite.cpp", "\"../base/Log.h\"", ""},
        {"platform/desktop/Host.cpp", "\"engine/base/Log.h\"", ""}, // through game and lumo
        {"tests/game/GameTest.cpp", "\"tools/render/Preview.h\"", ""},
        {"Classes/Game/Game.cpp", "<vector>", ""},
    };
    for (const auto& c : cases) {
        SetUp();
        write(c.file, std::string("// planted\n#include ") + c.include + "\n");
        const std::vector<std::string> problems = layering::check(m_root.string(), m_libraries);
        if (c.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << c.file << " " << c.include << "\n" << lines(problems);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.file << " " << c.include << "\n" << lines(problems);
        EXPECT_EQ(problems[0].rfind(std::string(c.file) + ":2: includes ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(": " + c.problem), std::string::npos) << problems[0];
    }
}

TEST_F(PlantedInclude, TheBuildsTableIsReadAndAMalformedOneRefused) {
    write("good.tsv", "media\tmedia/Mixer.cpp;media/Other.cpp\tengine_base;PkgConfig::FB_FFTW\n"
                      "engine\t\tengine_base\n");
    layering::Libraries read;
    std::string error;
    ASSERT_TRUE(layering::readLibraries((m_root / "good.tsv").string(), read, error)) << error;
    EXPECT_EQ(read["media"].sources.size(), 2u);
    EXPECT_EQ(read["media"].links.size(), 2u);
    EXPECT_TRUE(read["engine"].sources.empty());
    EXPECT_EQ(read["engine"].links, std::vector<std::string>{"engine_base"});

    write("bad.tsv", "media\ta\tb\tc\n");
    EXPECT_FALSE(layering::readLibraries((m_root / "bad.tsv").string(), read, error));
    EXPECT_NE(error.find("bad.tsv:1:"), std::string::npos) << error;
    EXPECT_FALSE(layering::readLibraries((m_root / "none.tsv").string(), read, error));
}

} // namespace
