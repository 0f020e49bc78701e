// What the win and over results scenes share: set-up, the life icons, score and gold labels, the
// three pressed-highlight buttons, the life shop and the back key.
#pragma once

#include "engine/core/events/EventKeyboard.h"
#include "engine/core/nodes/Scene.h"
#include "engine/ui/widgets/Widget.h"

#include <array>
#include <string>

namespace engine {
class Node;
class Ref;
} // namespace engine

// Base of GameWinScoreScene and GameOverScoreScene; a subclass builds its screen in enterFinish
// and says what "Button_exit" does. Node references point into the scene's own child tree.
// Main thread only.
class ResultsScene : public engine::Scene {
public:
    // Engine set-up, then enterFinish at once, the key listener and the menu tune restarted.
    bool init() override;
    ~ResultsScene() override;
    void onEnter() override;
    void onExit() override;
    // The results scene on the stage (null when none), for a platform to see a play's end.
    static const ResultsScene* current();

    // Experience, level and total score from the last play in the record (32-bit integer
    // arithmetic, divisions truncating): at most one level up, never below level 1, experience
    // and total never below 0. Stores them and sends the total to "UpdateLeaderboards".
    static void checkLevel();
    // One step of the count-up from `shown` towards `target`, written "%d".
    static std::string changeDigit(int shown, int target);

    // Builds the screen and binds every part; called once by init.
    virtual void enterFinish() = 0;
    // Life icon i is visible exactly when i < n.
    void setLifeSp(int n);

    // Click sound; the life shop unless the lives are full.
    void menuBuyLifeCallBack(engine::Ref* sender);
    // Ended: the song list with a 0.3 s fade.
    void menuBackCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    virtual void menuOverCallBack(engine::Ref* sender, engine::Widget::TouchEventType type) = 0;
    // Ended: the host's leaderboards.
    void menuListCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    // The back key leaves for the start scene without a transition.
    void onKeyReleased(engine::EventKeyboard::KeyCode key);
    // R, the over scene's "Button_exit" and the win scene's "Button_retry": with a life left (or
    // free play), a new play of the selected song (fade 0.3 s); with none, the life shop.
    void retry();
    // "Button_retry": click sound and its highlight; ended: retry.
    void menuRetryCallBack(engine::Ref* sender, engine::Widget::TouchEventType type);
    // The accuracy label's text: percent with two decimals ("97.25%").
    static std::string accuracyText(double percent);

    // What the results show of the last play. The record keeps the Part's counts (the ticks of
    // held holds among the perfects); the play's summary has the key judgements and the ticks
    // apart and each key's offset. When the summary is not of the play in the record (none was
    // kept), the record's counts are taken as key judgements with no ticks.
    struct Counts {
        // Key judgements: taps and hold heads; `miss` also counts the holds let go too early,
        // as the record's misses do.
        int perfect = 0;
        int nice = 0;
        int great = 0;
        int miss = 0;
        int holdTicks = 0;  // perfects of held holds
        int holdBreaks = 0; // holds let go too early (among the misses)
        int early = 0;      // nice and great hits pressed before their key's moment
        int late = 0;       // and after it
        int longestStreak = 0;
        double accuracy = 100.0; // percent over the key judgements (PlayRules::accuracy)
        int grade = 6;           // PlayRules::grade of the same counts
    };
    static Counts lastPlayCounts();

protected:
    ResultsScene() = default;

    // The screen of `sceneFile` over the background, in this order: the level line with
    // "buylife" and the life icons shown, checkLevel, the new level, the gold,
    // "score" held as scoreLabel and set to "0", and "highscore" set to the best score stored
    // under songURL at songLevel (UserData::getBestScore; 0 when none), then the counts of the
    // last play (lastPlayCounts): "accuracy", "streak", the key judgements "perfectnum",
    // "nicenum", "greatnum", "misskey", and "earlynum", "latenum", "ticknum", "breaknum" and
    // "storm". Returns the scene file's root (null when it cannot be loaded).
    engine::Node* buildScreen(const std::string& sceneFile);
    // Binds "Button_back", "Button_exit", "Button_list" and, where there is one, "Button_retry"
    // of `root`, holds their highlights, and adds the keyboard's focus over them.
    void bindButtons(engine::Node* root);
    // Adds "Button_retry" (RETRY, with its pressed look "retryon") to `root` left of RANKS.
    static void addRetryButton(engine::Node* root);

    std::array<engine::Node*, 5> lifeIcons{};
    engine::Node* scoreLabel = nullptr;
    engine::Node* goldLabel = nullptr;
    engine::Node* backHighlight = nullptr;
    engine::Node* exitHighlight = nullptr;
    engine::Node* listHighlight = nullptr;
    engine::Node* retryHighlight = nullptr;

private:
    bool m_retrying = false;
};
