// Every screen of the game drawn by the GLES renderer equals the same frame drawn through SDL's
// own opengles2 render driver to the pixel, and is within a measured tolerance of SDL's
// software renderer: each scene file, the previews, the game's scenes and a real play at
// several moments. Without a display: EGL surfaceless and SDL's offscreen video on llvmpipe.
#include "tests/platform/gles/GpuFrames.h"
#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/play/AutoPlayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/record/UserData.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Shutdown.h"
#include "engine/core/director/View.h"
#include "engine/text/FontRasterizer.h"
#include "platform/desktop/preview/DemoScenes.h"
#include "platform/desktop/preview/GameScenes.h"
#include "platform/desktop/preview/ScenePreview.h"
#include "tests/support/game/GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using gpu_test::compare;
using gpu_test::Renderers;

// Tears the renderers down before the process ends, while SDL and EGL are still there.
class RenderersEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        Renderers& r = Renderers::shared();
        r.gles.reset();
        r.software.reset();
        r.reference.reset();
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RenderersEnvironment);

std::string packageRoot() {
    return testing_support::GameFixture::sourceDir();
}

// Within this of the software renderer (its own rasteriser: edges and texture filtering round
// differently). Measured over every case below: at most a mean channel difference of 1.21 and
// 0.74 % of the pixels off by more than 32, both in the play (scaled keys' edges).
constexpr double kSoftwareMeanLimit = 1.5;
constexpr double kSoftwareOver32Share = 0.01;

struct Screen {
    std::string name;
    // Builds the scene (the package is installed, the Director has its view).
    std::function<engine::Scene*()> make;
    double seconds; // frames run before the capture
};

engine::View* designView() {
    engine::View* view = engine::View::create("Fallbeat", {1280, 720});
    view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
    return view;
}

const char* const kSceneFiles[] = {
    "ChangeLayer.csb",       "GameOverLayer.csb",  "GameWinLayer.csb", "Game4KeyLayer.csb",
    "GameMainLayer.csb",     "GamePauseLayer.csb", "BuyLifeLayer.csb", "GameOverScoreLayer.csb",
    "GameWinScoreLayer.csb", "StartScene.csb",
};

std::vector<Screen> screens() {
    std::vector<Screen> out;
    for (const char* file : kSceneFiles) {
        out.push_back({file, [file] { return desktop::ScenePreview::sceneFromFile(file); }, 0.0});
    }
    auto demo = [](const char* name) {
        return [name] { return desktop::DemoScenes::create(name); };
    };
    auto game = [](const char* name) {
        return [name] { return desktop::GameScenes::create(name); };
    };
    out.push_back({"demo:play 0.6 s", demo("demo:play"), 0.6});
    out.push_back({"demo:play 1.5 s", demo("demo:play"), 1.5});
    out.push_back({"demo:effects", demo("demo:effects"), 1.0});
    out.push_back({"demo:songs", demo("demo:songs"), 1.5});
    out.push_back({"scene:StartScene", game("scene:StartScene"), 1.5});
    out.push_back({"scene:GameMainScene", game("scene:GameMainScene"), 1.6});
    out.push_back({"scene:GameScene", game("scene:GameScene"), 1.0});
    out.push_back({"scene:GameWinScoreScene", game("scene:GameWinScoreScene"), 3.0});
    out.push_back({"scene:GameOverScoreScene", game("scene:GameOverScoreScene"), 2.0});
    return out;
}

void expectFramesAgree(const std::string& name) {
    Renderers& r = Renderers::shared();
    const auto gles = r.capture(*r.gles);
    const auto reference = r.capture(*r.reference);
    const auto software = r.capture(*r.software);
    ASSERT_EQ(gles.size(), 1280u * 720u * 4u);
    const gpu_test::FrameDiff exact = compare(gles, reference);
    EXPECT_EQ(exact.pixels, 0u) << name << " against SDL's opengles2 driver: " << exact.describe()
                                << "; frames in "
                                << gpu_test::keep(name + "-opengles2", 1280, 720, gles, reference);
    const gpu_test::FrameDiff near = compare(gles, software);
    EXPECT_LE(near.meanChannel, kSoftwareMeanLimit)
        << name << " against the software renderer: " << near.describe();
    EXPECT_LE(static_cast<double>(near.over32), kSoftwareOver32Share * 1280 * 720)
        << name << " against the software renderer: " << near.describe() << "; frames in "
        << gpu_test::keep(name + "-software", 1280, 720, gles, software);
    std::printf("%-28s opengles2: %s\n%-28s software:  %s\n", name.c_str(),
                exact.describe().c_str(), "", near.describe().c_str());
    if (std::getenv("FALLBEAT_TEST_OUTPUT") != nullptr) {
        // Asked for: every frame kept, to look at.
        gpu_test::keep(name + "-software", 1280, 720, gles, software);
    }
}

class GpuFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Renderers::shared().ready()) {
            GTEST_SKIP() << "no GPU frames here: " << Renderers::shared().why;
        }
    }
};

TEST_F(GpuFramesTest, EveryScreenEqualsSdlsOpenGlEs2DriverAndIsNearTheSoftwareRenderer) {
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name);
        engine::shutdown();
        desktop::ScenePreview::installPackage(packageRoot());
        engine::Director* director = engine::Director::getInstance();
        director->setView(designView());
        engine::Scene* scene = screen.make();
        ASSERT_NE(scene, nullptr) << screen.name;
        director->runWithScene(scene);
        director->setRenderer(nullptr); // headless until the capture: nothing is decoded
        director->tick(0.0f);
        const int frames = static_cast<int>(std::lround(screen.seconds * 60.0));
        for (int i = 0; i < frames; ++i) {
            director->tick(1.0f / 60.0f);
        }
        expectFramesAgree(screen.name);
    }
    engine::shutdown();
}

TEST_F(GpuFramesTest, EveryPackagedSceneFileIsInTheTable) {
    std::set<std::string> listed(std::begin(kSceneFiles), std::end(kSceneFiles));
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(packageRoot() + "/res")) {
        if (entry.path().extension() == ".csb") {
            EXPECT_TRUE(listed.count(entry.path().filename().string()))
                << entry.path() << " is not compared";
        }
    }
}

TEST_F(GpuFramesTest, APlayOfBuiltInSong0AtSeveralMoments) {
    testing_support::GameFixture::Options options;
    options.songSeconds = 200;
    testing_support::GameFixture fx(options);
    engine::TextRasterizer::setInstance(std::make_unique<engine::FontRasterizer>());
    UserData::getInstance()->isHaveSaveFile();
    songURL = "res/music/Battleground.mp3";
    gameMode = 0;
    builtinIndex = 0;
    AutoPlayer bot;
    fx.setAutoPlayer(&bot);
    fx.app().runScene(GameScene::create());
    double at = 0;
    for (double moment : {2.5, 9.0, 21.0}) {
        fx.advance(moment - at);
        at = moment;
        expectFramesAgree("play of song 0 at " + std::to_string(int(moment)) + " s");
    }
}

} // namespace
