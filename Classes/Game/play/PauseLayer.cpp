// The pause overlay and its three buttons.
#include "Classes/Game/play/PauseLayer.h"

#include "Classes/Game/settings/GameSettings.h"

#include "Classes/Game/menus/GameMainScene.h"
#include "Classes/Game/play/Game4KeyLayer.h"
#include "Classes/Game/play/GameScene.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_MusicManager.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/TransitionFade.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/scene/SceneFileLoader.h"
#include "engine/ui/widgets/Button.h"

#include <cstdio>

using namespace engine;

namespace {

void playClick() {
    AudioEngine::getInstance()->playEffect("buttonEff.mp3", false, 1.0f, 0.0f, 1.0f);
}

void bind(Node* panel, const char* name, std::function<void(Ref*)> handler) {
    if (auto* button = dynamic_cast<Button*>(panel ? panel->getChildByName(name) : nullptr)) {
        button->addClickEventListener(std::move(handler));
    }
}

} // namespace

PauseLayer* PauseLayer::create() {
    return createAndInit<PauseLayer>();
}

bool PauseLayer::init() {
    if (!LayerColor::init(Color4B(0, 0, 0, 0))) {
        return false;
    }
    // The tint is the overlay's own; the backdrop and the panel keep their own opacity.
    setCascadeOpacityEnabled(false);
    m_backdrop = Lumo_TouchLayer::create();
    addChild(m_backdrop, 0);

    if (Node* root = SceneFileLoader::createNode("GamePauseLayer.csb")) {
        root->setContentSize(Director::getInstance()->getVisibleSize());
        SceneFileLoader::doLayout(root);
        addChild(root, 1);
        Node* panel = root->getChildByName("pausebg");
        bind(panel, "btnresume", [this](Ref* sender) { menuContinuteCallBack(sender); });
        bind(panel, "btnrestart", [this](Ref* sender) { menuBackCallBack(sender); });
        bind(panel, "btnquit", [this](Ref* sender) { menuQuietCallBack(sender); });
        addKeys(panel);
    }

    setOpacity(0);
    runAction(FadeTo::create(0.5f, 90));
    return true;
}

void PauseLayer::addKeys(Node* panel) {
    // Over the three buttons; Escape and Space resume, R restarts, Q quits, each on its press.
    Lumo_KeyFocus* focus = Lumo_KeyFocus::create();
    if (focus == nullptr || panel == nullptr) {
        return;
    }
    Node* resume = panel->getChildByName("btnresume");
    Node* restart = panel->getChildByName("btnrestart");
    Node* quit = panel->getChildByName("btnquit");
    for (Node* button : {resume, restart, quit}) {
        focus->addTarget(button);
    }
    using Key = EventKeyboard::KeyCode;
    auto press = [](Node* button) {
        if (auto* widget = dynamic_cast<Widget*>(button)) {
            widget->activate();
        }
    };
    focus->addHotKey(Key::KEY_ESCAPE, [press, resume] { press(resume); });
    focus->addHotKey(Key::KEY_SPACE, [press, resume] { press(resume); });
    focus->addHotKey(Key::KEY_R, [press, restart] { press(restart); });
    focus->addHotKey(Key::KEY_Q, [press, quit] { press(quit); });
    // The song's own offset, in force when the play goes on.
    focus->addHotKey(Key::KEY_F8, [this] { stepSongOffset(-1); });
    focus->addHotKey(Key::KEY_F9, [this] { stepSongOffset(+1); });
    if (Label* offset = Label::create("", "DejaVuSans-Bold.ttf", 20)) {
        offset->setName("songOffset");
        offset->setPosition(640, 120);
        addChild(offset, 3);
        m_offsetLabel = offset;
        stepSongOffset(0);
    }
    focus->setModal(true);
    addChild(focus, 2);
    m_keys = focus;
}

void PauseLayer::stepSongOffset(int direction) {
    Game4KeyLayer* field = Game4KeyLayer::running();
    if (field == nullptr) {
        return;
    }
    if (direction != 0) {
        field->stepSongOffset(direction);
    }
    if (m_offsetLabel != nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "SONG OFFSET %+.0f ms    F8 \u2212   F9 +",
                      field->songOffsetMs());
        m_offsetLabel->setString(text);
    }
}

void PauseLayer::menuContinuteCallBack(Ref* sender) {
    if (m_closing) {
        return; // already resumed; the overlay is fading out
    }
    m_closing = true;
    if (m_keys != nullptr) {
        m_keys->removeFromParent(); // the field hears the keyboard again at once
        m_keys = nullptr;
    }
    playClick();
    auto* button = dynamic_cast<Node*>(sender);
    Node* panel = button ? button->getParent() : nullptr;
    // No user data: the play field's spawn offset becomes 0. The handler runs inside the dispatch.
    getEventDispatcher().dispatchCustomEvent("gamepauseresume_event", nullptr);
    // The play runs again: its touches must not be swallowed while the overlay fades out.
    if (m_backdrop && m_backdrop->getTouchListener()) {
        m_backdrop->getTouchListener()->setEnabled(false);
    }
    quiteAtion(panel);
}

void PauseLayer::menuBackCallBack(Ref*) {
    playClick();
    // The same play again: a practice restarts its section, a play its song.
    Game4KeyLayer* field = Game4KeyLayer::running();
    PlaySetup again =
        field != nullptr && !field->setup().counts() ? field->setup() : PlaySetup::fromSelection();
    again.scrollSeconds.reset(); // the player's speed of now
    again.scrollChanges.clear();
    if (again.mode == PlaySetup::Mode::Play) {
        again.noFail.reset();
    }
    leavePausedPlay();
    Director::getInstance()->replaceScene(GameScene::create(again));
}

void PauseLayer::menuQuietCallBack(Ref*) {
    playClick();
    // Quitting a practice costs no life: it was never a play.
    const Game4KeyLayer* field = Game4KeyLayer::running();
    const bool practice = field != nullptr && !field->setup().counts();
    if (!GameSettings::freePlay() && !practice) {
        UserData* record = UserData::getInstance();
        record->setLifeCount(record->getLifeCount() - 1);
        if (record->getLifeCount() == 4) {
            record->saveGameTime();
        }
    }
    leavePausedPlay();
    Director::getInstance()->replaceScene(TransitionFade::create(0.08f, GameMainScene::create()));
}

void PauseLayer::leavePausedPlay() {
    // The paused play is left for good. Its flag is cleared so that the next play's song follows
    // the app to the background and back, and its song is stopped, since a paused song would
    // otherwise be resumed by the next return to the foreground.
    UserData::getInstance()->setPause(false);
    Lumo_MusicManager::stopMusic();
}

void PauseLayer::quiteAtion(Node*) {
    runAction(Sequence::create(FadeOut::create(0.2f), CallFunc::create([this] { quite(); })));
}

void PauseLayer::quite() {
    removeFromParent();
}
