// Engine state for tests over the game's package.
#include "tests/support/game/UiEnvironment.h"

#include "Classes/Game/app/AppDelegate.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/director/Shutdown.h"
#include "engine/files/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

const std::vector<std::string>& UiEnvironment::gameSubFolders() {
    static const std::vector<std::string> folders(AppDelegate::kResourceFolders.begin(),
                                                  AppDelegate::kResourceFolders.end());
    return folders;
}

std::string UiEnvironment::sourceDir() {
    const char* dir = std::getenv("FALLBEAT_SOURCE_DIR");
    return dir && *dir ? std::string(dir) : fs::current_path().string();
}

UiEnvironment::UiEnvironment(bool withGameLookup, const std::string& root) {
    engine::shutdown();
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
    engine::shutdown();
    std::error_code ec;
    fs::remove_all(m_writable, ec);
}

} // namespace testing_support
