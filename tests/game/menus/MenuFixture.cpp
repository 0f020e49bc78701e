// The menus' test fixture.
#include "tests/game/menus/MenuFixture.h"

#include "Classes/Game/app/AppDelegate.h"
#include "Classes/Game/app/GameLoadingScene.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/record/LocalClock.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/nodes/Node.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/widgets/Text.h"
#include "engine/ui/widgets/TextAtlas.h"
#include "engine/ui/widgets/TextBMFont.h"
#include "tests/support/game/GameFixture.h"

#include <cstdlib>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using namespace engine;

namespace menus_test {

namespace {

std::string packageRoot() {
    return testing_support::GameFixture::sourceDir();
}

// The lookup the game installs at launch, over the source tree as the package root, into the
// engine the fixture's HeadlessApp started afresh.
void installLookup() {
    FileUtils* files = FileUtils::getInstance();
    files->setDefaultResourceRootPath(packageRoot());
    files->addSearchPath("res");
    AppDelegate::setResourceSearchResolution();
}

} // namespace

void MenuFixture::SetUp() {
    if (const char* tz = std::getenv("TZ")) {
        m_savedTz = tz;
    }
    setenv("TZ", "UTC0", 1);
    tzset();
    std::string tmpl = (fs::temp_directory_path() / "fallbeat-menus-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    m_dir = tmpl;

    installLookup();
    FileUtils::getInstance()->setWritablePath(m_dir.string());
    UserDefault::getInstance()->setStorePath((m_dir / UserDefault::kDefaultFileName).string());

    auto backend = std::make_unique<RecordingAudioBackend>();
    audio = backend.get();
    AudioEngine::getInstance()->setBackend(std::move(backend));

    host.defineDefaults(kLumoHostActivityMethods);
    setClock(2026, 12, 23, 10, 0, 0);
    LocalClock::setSource([this] { return now; });

    gameMode = 0;
    songURL.clear();
    builtinIndex = 0;
}

void MenuFixture::TearDown() {
    engine::shutdown();
    LocalClock::setSource(nullptr);
    std::error_code ec;
    fs::remove_all(m_dir, ec);
    if (m_savedTz) {
        setenv("TZ", m_savedTz->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

void MenuFixture::loadSheets() {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const char* sheet : GameLoadingScene::kSheets) {
        if (!cache->isSpriteFramesWithFileLoaded(sheet)) {
            cache->addSpriteFramesWithFile(sheet);
        }
    }
}

void MenuFixture::createRecord() {
    UserData::getInstance()->isHaveSaveFile();
}

Node* MenuFixture::find(Node* root, const std::string& path) {
    Node* node = root;
    std::stringstream parts(path);
    std::string name;
    while (node != nullptr && std::getline(parts, name, '/')) {
        node = node->getChildByName(name);
    }
    return node;
}

Node* MenuFixture::screenRoot() const {
    Scene* scene = app.director().getRunningScene();
    return scene != nullptr ? scene->getChildByTag(111) : nullptr;
}

std::string MenuFixture::text(Node* label) {
    if (auto* bmFont = dynamic_cast<TextBMFont*>(label)) {
        return bmFont->getString();
    }
    if (auto* atlas = dynamic_cast<TextAtlas*>(label)) {
        return atlas->getString();
    }
    if (auto* plain = dynamic_cast<Text*>(label)) {
        return plain->getString();
    }
    return "<no label>";
}

Vec2 MenuFixture::centreOf(Node* node) {
    const Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

void MenuFixture::tapNode(Node* node, int id) {
    ASSERT_NE(node, nullptr);
    app.tap(centreOf(node), id);
}

bool MenuFixture::shown(Node* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

int MenuFixture::clickCount() const {
    int count = 0;
    for (const auto& call : audio->callsOf("playEffect")) {
        if (call.path.ends_with("/buttonEff.mp3") && !call.loop && call.pitch == 1.0f &&
            call.pan == 0.0f && call.gain == 1.0f) {
            ++count;
        }
    }
    return count;
}

void MenuFixture::setClock(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    now = timegm(&t);
}

void MenuFixture::setDeviceLibrary(std::vector<std::string> names, std::vector<std::string> paths) {
    host.define("getMusicName", "()[Ljava/lang/String;",
                HostValue::ofStringArray(std::move(names)));
    host.define("getMusicURL", "()[Ljava/lang/String;", HostValue::ofStringArray(std::move(paths)));
}

} // namespace menus_test
