// engine/ui state for tests.
#include "tests/support/ui/UiEnvironment.h"

#include "engine/audio/AudioEngine.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/labels/BMFontConfiguration.h"
#include "engine/ui/labels/TextRasterizer.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

const std::vector<std::string>& UiEnvironment::gameSubFolders() {
    static const std::vector<std::string> folders = {
        "sounds",     "effect",      "pauseLayer", "digit",      "gameLayer", "gameMain",
        "startLayer", "changeLayer", "gameEnd",    "scoreLayer", "shop",      "fonts"};
    return folders;
}

std::string UiEnvironment::sourceDir() {
    const char* dir = std::getenv("FALLBEAT_SOURCE_DIR");
    return dir && *dir ? std::string(dir) : fs::current_path().string();
}

void UiEnvironment::resetUi() {
    engine::AudioEngine::end();
    engine::ArmatureDataManager::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::BMFontConfiguration::purgeCache();
    engine::TextRasterizer::setInstance(nullptr);
    engine::FileUtils::destroyInstance();
}

UiEnvironment::UiEnvironment(bool withGameLookup, const std::string& root) {
    resetUi();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(root);
    if (withGameLookup) {
        files->addSearchPath("res");
        files->setSearchResolutionsOrder(gameSubFolders());
    }
    std::string pattern = (fs::temp_directory_path() / "fallbeat-writable-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        throw std::runtime_error("UiEnvironment: cannot make a temporary folder");
    }
    m_writable = std::string(buf.data()) + "/";
    files->setWritablePath(m_writable);
    auto audio = std::make_unique<engine::RecordingAudioBackend>();
    m_audio = audio.get();
    engine::AudioEngine::getInstance()->setBackend(std::move(audio));
}

UiEnvironment::~UiEnvironment() {
    resetUi();
    std::error_code ec;
    fs::remove_all(m_writable, ec);
}

} // namespace testing_support
