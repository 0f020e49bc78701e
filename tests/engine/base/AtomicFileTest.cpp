// Atomic file replacement and keeping unusable files aside.
#include "engine/base/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "fallbeat-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
};

TEST_F(AtomicFileTest, ReplacesTheFileWholeWhileAReaderKeepsTheOldOne) {
    const fs::path file = dir / "board.json";
    ASSERT_TRUE(engine::writeFileAtomically(file.string(), "old content"));
    std::ifstream reader(file, std::ios::binary); // opened before the replacement

    const std::string big(1 << 20, 'n');
    ASSERT_TRUE(engine::writeFileAtomically(file.string(), big));
    // A write into the same file would show the reader the new bytes; a rename leaves it the old.
    const std::string seen((std::istreambuf_iterator<char>(reader)), {});
    EXPECT_EQ(seen, "old content");
    EXPECT_EQ(readText(file), big);
    EXPECT_EQ(names(), std::vector<std::string>{"board.json"}) << "no temporary file is left";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, AFailedWriteLeavesNothingAndSaysWhy) {
    const fs::path file = dir / "store.xml";
    ASSERT_TRUE(engine::writeFileAtomically(file.string(), "kept"));
    std::string error;
    EXPECT_FALSE(
        engine::writeFileAtomically((dir / "missing" / "store.xml").string(), "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    // The target is a folder: the rename fails after the write, and the temporary file goes.
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "folder" / "inside");
    EXPECT_FALSE(engine::writeFileAtomically((dir / "folder").string(), "x", &error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "store.xml"}));
    EXPECT_EQ(readText(file), "kept");
}

TEST_F(AtomicFileTest, KeptAsideFilesNeverReplaceOneAnother) {
    const fs::path file = dir / "leaderboard.json";
    std::vector<std::string> aside;
    for (const char* text : {"first", "second", "third"}) {
        ASSERT_TRUE(engine::writeFileAtomically(file.string(), text));
        aside.push_back(engine::keepFileAside(file.string()));
        ASSERT_FALSE(aside.back().empty());
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readText(aside[0]), "first");
    EXPECT_EQ(readText(aside[1]), "second");
    EXPECT_EQ(readText(aside[2]), "third");
    EXPECT_EQ(aside[0].rfind(file.string() + ".corrupt-", 0), 0u) << aside[0];

    std::string error;
    EXPECT_EQ(engine::keepFileAside(file.string(), &error), "");
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(AtomicFileTest, LeftoverTemporaryFilesOfOneFileAreRemoved) {
    const fs::path file = dir / "UserDefault.xml";
    std::ofstream(dir / "UserDefault.xml.tmp-a1B2c3") << "half";
    std::ofstream(dir / "UserDefault.xml.tmp-4242") << "half";
    std::ofstream(dir / "other.xml.tmp-a1B2c3") << "not ours";
    engine::removeAtomicTemps(file.string());
    EXPECT_EQ(names(), std::vector<std::string>{"other.xml.tmp-a1B2c3"});

    // With a minimum age, a write another process has in progress is left alone.
    std::ofstream(dir / "other.xml.tmp-fresh1") << "being written";
    fs::last_write_time(dir / "other.xml.tmp-a1B2c3",
                        fs::file_time_type::clock::now() - std::chrono::minutes(2));
    engine::removeAtomicTemps((dir / "other.xml").string(), 60);
    EXPECT_EQ(names(), std::vector<std::string>{"other.xml.tmp-fresh1"});
}

} // namespace
