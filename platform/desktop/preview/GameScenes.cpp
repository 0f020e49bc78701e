// Builds the game's scenes for previews.
#include "platform/desktop/preview/GameScenes.h"

#include "Classes/Game/app/SelectionGlobals.h"
#include "Classes/Game/app/StartScene.h"
#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/play/PlayDetail.h"
#include "Classes/Game/record/PlayHistory.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Game/results/GameOverScoreScene.h"
#include "Classes/Game/results/GameWinScoreScene.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/View.h"
#include "engine/storage/UserDefault.h"
#include "platform/desktop/preview/ScenePreview.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace desktop {
namespace {

using Factory = std::function<engine::Scene*()>;

// A record as after a cleared play of built-in song 0, so the results screens show numbers.
void prepareRecord() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / "fallbeat-render";
    std::filesystem::create_directories(dir, ec);
    std::filesystem::remove(dir / engine::UserDefault::kDefaultFileName, ec);
    engine::UserDefault::getInstance()->setStorePath(
        (dir / engine::UserDefault::kDefaultFileName).string());
    UserData* record = UserData::getInstance();
    record->isHaveSaveFile();
    record->setLifeCount(3);
    record->saveGameTime();
    record->setPixNum(320);
    record->setPerfectNum(250);
    record->setNiceNum(60);
    record->setGreatNum(10);
    record->setMissKeyNum(0);
    record->setStormNum(2);
    record->setScore(48750);
    // The play's own summary: 306 keys (242 perfect, 54 nice, 10 great) and 14 hold ticks, 30
    // of the nice and great hits early.
    PlaySummary play;
    play.score = 48750;
    play.chartSize = 320;
    play.perfect = 250;
    play.nice = 60;
    play.great = 10;
    play.storms = 2;
    play.won = true;
    play.longestStreak = 188;
    play.keyCounts = {236, 60, 10, 0};
    play.holdTicks = 14;
    auto detail = std::make_shared<PlayDetail>();
    for (int i = 0; i < 70; ++i) {
        play::PlaySession::KeyState key;
        key.status = play::PlaySession::KeyState::Status::Judged;
        key.judgement = i < 10 ? Judgement::Great : Judgement::Nice;
        key.offsetMs = i < 30 ? -60.0 : 55.0;
        detail->keys.push_back(key);
    }
    play.detail = std::move(detail);
    PlayHistory::lastPlay() = play;
    gameMode = 0;
    builtinIndex = 0;
    songURL = "res/music/Battleground.mp3";
    engine::UserDefault::getInstance()->setIntegerForKey(songURL.c_str(), 48750);
}

const std::map<std::string, Factory>& factories() {
    static const std::map<std::string, Factory> table = {
        {"scene:StartScene", [] { return static_cast<engine::Scene*>(StartScene::create()); }},
        {"scene:GameMainScene",
         [] { return static_cast<engine::Scene*>(GameMainScene::create()); }},
        {"scene:GameScene", [] { return static_cast<engine::Scene*>(GameScene::create()); }},
        {"scene:GameWinScoreScene",
         [] { return static_cast<engine::Scene*>(GameWinScoreScene::create()); }},
        {"scene:GameOverScoreScene",
         [] { return static_cast<engine::Scene*>(GameOverScoreScene::create()); }},
    };
    return table;
}

} // namespace

std::vector<std::string> GameScenes::names() {
    std::vector<std::string> out;
    for (const auto& [name, factory] : factories()) {
        out.push_back(name);
    }
    return out;
}

engine::Scene* GameScenes::create(const std::string& name) {
    auto it = factories().find(name);
    if (it == factories().end()) {
        return nullptr;
    }
    // Scenes read the visible size while they set themselves up: give the Director the
    // preview's view first.
    engine::View* view =
        engine::View::create("Fallbeat", {static_cast<float>(ScenePreview::kWidth),
                                          static_cast<float>(ScenePreview::kHeight)});
    view->setDesignResolutionSize(ScenePreview::kWidth, ScenePreview::kHeight,
                                  engine::ResolutionPolicy::SHOW_ALL);
    engine::Director::getInstance()->setView(view);
    prepareRecord();
    return it->second();
}

} // namespace desktop
