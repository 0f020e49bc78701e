// The results scene after a failed song: experience, level and total score from the play, the
// score counted up, and the judgement counts; its retry button replays the same song.
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/core/Scene.h"
#include "engine/ui/widgets/Widget.h"

#include <array>

namespace engine {
class Node;
class Ref;
} // namespace engine

// Made by the game-over overlay (entered with a 1 s fade) after the play field took a life and
// saved the play. The retry reuses the selection globals of the play that just ended. Node
// references point into its own child tree. Main thread only.
class GameOverScoreScene : public engine::Scene {
public:
    // Autoreleased, or null when set-up fails.
    static GameOverScoreScene* create();
    bool init() override;
    // Lives, gold and one step of the score count-up, every frame for the scene's whole life.
    void update(float dt) override;

    void enterFinish();
    // Life icon i is visible exactly when i < n.
    void setLifeSp(int n);

    void menuBuyLifeCallBack(engine::Ref* sender);
    void menuBackCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    // Retry: a new play of the same song with a life left, else the life shop.
    void menuOverCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    void menuListCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    void onKeyReleased(engine::EventKeyboard::KeyCode key);

protected:
    GameOverScoreScene() = default;
    ENGINE_ALLOW_CREATE;

private:
    std::array<engine::Node*, 5> lifeIcons{};
    engine::Node* scoreLabel = nullptr;
    engine::Node* goldLabel = nullptr;
    engine::Node* backHighlight = nullptr;
    engine::Node* exitHighlight = nullptr;
    engine::Node* listHighlight = nullptr;
};
