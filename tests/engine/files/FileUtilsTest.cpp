// File lookup: search paths, the sub-folder order, names with folders, reads, writable path.
#include "engine/files/FileUtils.h"
#include "engine/core/director/Shutdown.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using engine::FileUtils;

namespace {

const std::vector<std::string> kGameFolders = {
    "sounds",     "effect",      "pauseLayer", "digit",      "gameLayer", "gameMain",
    "startLayer", "changeLayer", "gameEnd",    "scoreLayer", "shop",      "fonts"};

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::shutdown();
        files = FileUtils::getInstance();
        files->setDefaultResourceRootPath(dir.path());
        files->addSearchPath("res");
        files->setSearchResolutionsOrder(kGameFolders);
    }
    void TearDown() override { engine::shutdown(); }

    testing_support::TempDir dir;
    FileUtils* files = nullptr;
};

TEST_F(FileUtilsTest, ResolvesNamesThroughSearchPathsAndSubFolders) {
    dir.write("res/sounds/buttonEff.mp3", "click");
    dir.write("res/fonts/score.fnt", "font");
    dir.write("res/unlisted/hidden.png", "x");
    dir.write("res/sounds/Opening_Night.mp3", "tune");
    dir.write("gameMain/GameMainLayer.csb", "root copy");
    dir.write("res/gameMain/GameMainLayer.csb", "res copy");
    dir.write("res/both.txt", "res itself");
    dir.write("res/effect/both.txt", "res/effect");
    dir.write("res/shop/order.txt", "shop");
    dir.write("res/sounds/order.txt", "sounds");
    dir.write("res/effect/click/click.ExportJson", "{}");
    dir.write("top.txt", "root");

    struct Case {
        std::string name;
        std::string expected; // relative to the temp root, "" = not found
    };
    const Case cases[] = {
        {"buttonEff.mp3", "res/sounds/buttonEff.mp3"},
        {"score.fnt", "res/fonts/score.fnt"},
        {"hidden.png", ""}, // its sub-folder is not in the list
        {"unlisted/hidden.png", "res/unlisted/hidden.png"},
        {"sounds/Opening_Night.mp3", "res/sounds/Opening_Night.mp3"},
        {"effect/click/click.ExportJson", "res/effect/click/click.ExportJson"},
        {"GameMainLayer.csb", "gameMain/GameMainLayer.csb"}, // the default root comes first
        {"both.txt", "res/effect/both.txt"},                 // sub-folders before the folder
        {"order.txt", "res/sounds/order.txt"},               // list order: sounds before shop
        {"top.txt", "top.txt"},
        {"missing.mp3", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string want = c.expected.empty() ? "" : dir.path() + c.expected;
        EXPECT_EQ(files->fullPathForFilename(c.name), want) << c.name;
        EXPECT_EQ(files->isFileExist(c.name), !c.expected.empty()) << c.name;
    }
    // An absolute name is taken as it is.
    std::string abs = dir.path() + "res/unlisted/hidden.png";
    EXPECT_EQ(files->fullPathForFilename(abs), abs);
    EXPECT_EQ(files->fullPathForFilename(dir.path() + "nope"), "");
}

TEST_F(FileUtilsTest, SearchPathsKeepTheDefaultRootFirstAndAppendInOrder) {
    files->addSearchPath("extra");
    files->addSearchPath("res"); // already there: no duplicate
    files->addSearchPath("/abs/first", true);
    EXPECT_EQ(files->getSearchPaths(),
              (std::vector<std::string>{dir.path(), "/abs/first/", dir.path() + "res/",
                                        dir.path() + "extra/"}));
}

TEST_F(FileUtilsTest, ChangingTheOrderOrCachedFilesTakesEffect) {
    dir.write("res/sounds/a.txt", "sounds");
    EXPECT_EQ(files->fullPathForFilename("a.txt"), dir.path() + "res/sounds/a.txt");
    files->setSearchResolutionsOrder({"fonts"});
    EXPECT_EQ(files->fullPathForFilename("a.txt"), "");
    dir.write("res/a.txt", "itself");
    EXPECT_EQ(files->fullPathForFilename("a.txt"), dir.path() + "res/a.txt");
    // A cached hit that disappears from disk is looked up again.
    std::filesystem::remove(dir.path() + "res/a.txt");
    EXPECT_EQ(files->fullPathForFilename("a.txt"), "");
}

TEST_F(FileUtilsTest, ReadsWholeFilesAndLogsMisses) {
    std::string binary("a\0b\xff", 4);
    dir.write("res/fonts/data.bin", binary);
    auto data = files->getDataFromFile("data.bin");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(std::string(data->begin(), data->end()), binary);
    EXPECT_EQ(files->getStringFromFile("data.bin"), binary);

    testing_support::LogCapture log;
    EXPECT_FALSE(files->getDataFromFile("absent.bin").has_value());
    EXPECT_EQ(files->getStringFromFile("absent.bin"), "");
    EXPECT_TRUE(log.contains("FileUtils: \"absent.bin\" not found in the search paths"));
}

TEST_F(FileUtilsTest, RelativeFilesArePreferredBesideTheirOwner) {
    std::string owner = dir.write("res/effect/click/click.ExportJson", "{}");
    dir.write("res/effect/click/ring.png", "beside");
    dir.write("res/effect/ring.png", "lookup");
    dir.write("res/effect/other.png", "lookup only");
    EXPECT_EQ(files->fullPathFromRelativeFile("ring.png", owner),
              dir.path() + "res/effect/click/ring.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("other.png", owner),
              dir.path() + "res/effect/other.png");
}

TEST_F(FileUtilsTest, WritablePathIsWhatThePlatformSets) {
    EXPECT_EQ(files->getWritablePath(), "");
    files->setWritablePath(dir.path() + "data");
    EXPECT_EQ(files->getWritablePath(), dir.path() + "data/");
}

} // namespace
