// The test environment sets up and undoes the package lookup, audio recording and writable path.
#include "tests/support/game/UiEnvironment.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/director/Shutdown.h"
#include "engine/files/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A package root of the test's own, removed with its contents at the end.
class TempRoot {
public:
    TempRoot() {
        std::string pattern = (fs::temp_directory_path() / "fallbeat-env-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern + "/";
        }
    }
    ~TempRoot() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    void write(const std::string& relative, const std::string& content) const {
        const fs::path full = fs::path(m_path) / relative;
        fs::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
    }

private:
    std::string m_path;
};

TEST(UiEnvironment, InstallsTheGameLookupRecordingAudioAndAWritableFolder) {
    engine::shutdown();
    TempRoot root;
    ASSERT_FALSE(root.path().empty());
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
    engine::shutdown();
}

} // namespace
