// The test environment sets up and undoes the package lookup, audio recording and writable path.
#include "tests/support/ui/UiEnvironment.h"

#include "engine/audio/AudioEngine.h"
#include "engine/files/FileUtils.h"

#include "UiTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(UiEnvironment, InstallsTheGameLookupRecordingAudioAndAWritableFolder) {
    ui_test::resetEngine();
    ui_test::TempDir root;
    root.write("res/sounds/buttonEff.mp3", "click");
    std::string writable;
    {
        testing_support::UiEnvironment env(true, root.path());
        auto* files = engine::FileUtils::getInstance();
        EXPECT_EQ(files->getSearchResolutionsOrder().size(), 12u);
        EXPECT_EQ(files->fullPathForFilename("buttonEff.mp3"),
                  root.path() + "res/sounds/buttonEff.mp3");
        writable = env.writablePath();
        EXPECT_EQ(files->getWritablePath(), writable);
        EXPECT_TRUE(std::filesystem::is_directory(writable));
        engine::AudioEngine::getInstance()->playEffect("buttonEff.mp3");
        ASSERT_EQ(env.audio().calls().size(), 1u);
        EXPECT_EQ(env.audio().calls()[0].op, "playEffect");
    }
    EXPECT_FALSE(std::filesystem::exists(writable));
    EXPECT_EQ(engine::FileUtils::getInstance()->getWritablePath(), "");
    EXPECT_EQ(engine::FileUtils::getInstance()->fullPathForFilename("buttonEff.mp3"), "");
    ui_test::resetEngine();
}

} // namespace
