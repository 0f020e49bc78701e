// The menu screens' shared pieces.
#include "Classes/Game/menus/MenuScreen.h"

#include "engine/ui/widgets/Button.h"

#include "Classes/Game/menus/LifeShopLayer.h"
#include "Classes/Game/menus/RanksLayer.h"
#include "Classes/Game/record/UserData.h"
#include "Classes/Lumo/Lumo_HostActivity.h"
#include "Classes/Lumo/Lumo_JniManage.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_TipSprite.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/director/Director.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerKeyboard.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/SceneFileLoader.h"
#include "engine/ui/widgets/Text.h"
#include "engine/ui/widgets/TextAtlas.h"
#include "engine/ui/widgets/TextBMFont.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace engine;

namespace {
// Builds and serves the shared parts of the menu screens: it loads scene-file trees, finds their
// nodes by name, and reads or writes the labels, lives, gold and touch highlights on them. The
// lookups go through child, which passes null on, so they can be chained, and a write at the end
// of a broken chain does nothing. No state is kept between calls. The level and gold are read from
// UserData at the moment of the call, so a label shows a later change only once it is written
// again.
constexpr const char* kClickSound = "buttonEff.mp3";
constexpr const char* kMenuTune = "sounds/Opening_Night.mp3";
constexpr int kScreenRootTag = 111;
constexpr int kTipZOrder = 999;
constexpr const char* kTipFont = "DejaVuSans-Bold.ttf";
constexpr float kTipFontSize = 26;
// Above a screen's own nodes, below the transition curtain (100).
constexpr int kKeyFocusZOrder = 90;
} // namespace

void MenuScreen::playClickSound() {
    AudioEngine::getInstance()->playEffect(kClickSound, false, 1.0f, 0.0f, 1.0f);
}

void MenuScreen::restartMenuTune() {
    AudioEngine* audio = AudioEngine::getInstance();
    if (audio->isBackgroundMusicPlaying()) {
        audio->stopBackgroundMusic(true);
    }
    audio->playBackgroundMusic(kMenuTune, true);
}

bool MenuScreen::isBackKey(EventKeyboard::KeyCode key) {
    return Lumo_KeyFocus::isBackKey(key);
}

Lumo_KeyFocus* MenuScreen::addKeyFocus(Node* screen, Node* root,
                                       std::initializer_list<const char*> buttonPaths) {
    Lumo_KeyFocus* focus = Lumo_KeyFocus::create();
    if (focus == nullptr) {
        return nullptr;
    }
    addKeyTargets(focus, root, buttonPaths);
    screen->addChild(focus, kKeyFocusZOrder);
    return focus;
}

void MenuScreen::addKeyTargets(Lumo_KeyFocus* focus, Node* root,
                               std::initializer_list<const char*> buttonPaths) {
    for (const char* path : buttonPaths) {
        Node* node = root;
        std::string rest = path;
        // Takes one name off the path per pass: "a/b" finds "a" in the root, then "b" in that
        // node. The loop ends when the path is used up or as soon as a lookup gives null. An empty
        // path yields the root itself.
        while (node != nullptr && !rest.empty()) {
            const size_t slash = rest.find('/');
            node = child(node, rest.substr(0, slash));
            // With no slash left, the lookup above already used the whole remainder, so the rest
            // must be emptied to end the loop. npos + 1 would wrap to 0 and bring the same name
            // back.
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        // The node is null here when a link of the path was missing. It is passed on as it is, and
        // leaving it out falls to addTarget.
        focus->addTarget(node);
    }
}

void MenuScreen::addKeyReleasedListener(Node* owner,
                                        std::function<void(EventKeyboard::KeyCode)> onReleased) {
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    // The handler is moved into the closure held by the listener, so it lives as long as the
    // listener does. It is called without an emptiness test, and an empty std::function would
    // throw, so callers must pass a real one.
    listener->onKeyReleased = [handler = std::move(onReleased)](EventKeyboard::KeyCode key,
                                                                Event*) { handler(key); };
    owner->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, owner);
}

Node* MenuScreen::addScreen(Node* parent, const std::string& sceneFile) {
    if (Sprite* background = Sprite::create("bg.jpg")) {
        background->setAnchorPoint(Vec2(0.0f, 0.0f));
        background->setPosition(0.0f, 0.0f);
        parent->addChild(background);
    }
    // Only the scene file decides between success and null. A missing background is simply left
    // out, and when the file fails, a background already added stays in the parent.
    Node* root = SceneFileLoader::createNode(sceneFile);
    if (root == nullptr) {
        return nullptr;
    }
    // The size is set before doLayout so that the layout pass works with the visible size and not
    // with the size stored in the file.
    root->setContentSize(Director::getInstance()->getVisibleSize());
    root->setTag(kScreenRootTag);
    SceneFileLoader::doLayout(root);
    parent->addChild(root);
    return root;
}

Node* MenuScreen::addSceneFile(Node* parent, const std::string& sceneFile) {
    Node* root = SceneFileLoader::createNode(sceneFile);
    if (root == nullptr) {
        return nullptr;
    }
    root->setContentSize(Director::getInstance()->getVisibleSize());
    SceneFileLoader::doLayout(root);
    parent->addChild(root);
    return root;
}

Node* MenuScreen::child(Node* parent, const std::string& name) {
    return parent != nullptr ? parent->getChildByName(name) : nullptr;
}

void MenuScreen::setVisible(Node* node, bool visible) {
    if (node != nullptr) {
        node->setVisible(visible);
    }
}

std::string MenuScreen::textOf(Node* label) {
    // dynamic_cast gives null for a null label as well as for another kind, so both fall through
    // the three tests to the empty string.
    if (auto* bmFont = dynamic_cast<TextBMFont*>(label)) {
        return bmFont->getString();
    }
    if (auto* atlas = dynamic_cast<TextAtlas*>(label)) {
        return atlas->getString();
    }
    if (auto* text = dynamic_cast<Text*>(label)) {
        return text->getString();
    }
    return "";
}

void MenuScreen::setText(Node* label, const std::string& text) {
    if (auto* bmFont = dynamic_cast<TextBMFont*>(label)) {
        bmFont->setString(text);
    } else if (auto* atlas = dynamic_cast<TextAtlas*>(label)) {
        atlas->setString(text);
    } else if (auto* plain = dynamic_cast<Text*>(label)) {
        plain->setString(text);
    }
}

void MenuScreen::setNumber(Node* label, int value) {
    // Room for any 32-bit int: the longest, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setText(label, text);
}

int MenuScreen::numberOf(Node* label) {
    // atoi stops at the first character that is no digit, so "12/30" reads as 12. A label that is
    // missing or holds no number gives 0, which cannot be told from a real 0.
    return std::atoi(textOf(label).c_str());
}

void MenuScreen::highlightTouch(Widget::TouchEventType type, Node* highlight,
                                const std::function<void()>& onEnded) {
    switch (type) {
    case Widget::TouchEventType::BEGAN:
        // The sound belongs to the press, so a touch that is cancelled later has already been
        // heard.
        playClickSound();
        setVisible(highlight, true);
        break;
    case Widget::TouchEventType::ENDED:
        // Hidden before onEnded runs, since the callback may take down the screen that owns the
        // highlight. Nothing touches the node after the call. onEnded must not be empty.
        setVisible(highlight, false);
        onEnded();
        break;
    case Widget::TouchEventType::CANCELED:
        setVisible(highlight, false);
        break;
    case Widget::TouchEventType::MOVED:
        break;
    }
}

void MenuScreen::addTouchListener(Node* button, Widget::TouchCallback onTouch) {
    if (auto* widget = dynamic_cast<Widget*>(button)) {
        widget->addTouchEventListener(std::move(onTouch));
    }
}

Node* MenuScreen::bindTouchButton(Node* root, const std::string& buttonName,
                                  const std::string& highlightName, Widget::TouchCallback onTouch) {
    Node* button = child(root, buttonName);
    addTouchListener(button, std::move(onTouch));
    // Searched among the button's own children, not the root's. A missing button therefore gives
    // null here too, which highlightTouch accepts.
    return child(button, highlightName);
}

Node* MenuScreen::bindLevelLine(Node* root, Widget::ClickCallback onBuyLife,
                                std::array<Node*, 5>& lifeIcons) {
    Node* levelLine = child(root, "leveline_bg");
    if (auto* buyLife = dynamic_cast<Widget*>(child(levelLine, "buylife"))) {
        buyLife->addClickEventListener(std::move(onBuyLife));
    }
    char name[32];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "lifeblack_%d", i);
        // For i = 2 this finds "lifeblack_2" in the level line, then "lifegray_2" inside that
        // slot. The name buffer can be reused because the first lookup is finished before the
        // second name is written.
        Node* slot = child(levelLine, name);
        std::snprintf(name, sizeof name, "lifegray_%d", i);
        // A missing slot or icon stores null, so all five entries are overwritten and no pointer
        // from an earlier binding remains.
        lifeIcons[i] = child(slot, name);
    }
    return levelLine;
}

void MenuScreen::showLives(const std::array<Node*, 5>& lifeIcons, int n) {
    for (int i = 0; i < 5; ++i) {
        // With n = 3, icons 0 to 2 show and 3 and 4 are hidden. An n below 0 hides them all and
        // one above 5 shows them all, so callers need not clamp it.
        setVisible(lifeIcons[i], i < n);
    }
}

void MenuScreen::showLevel(Node* levelLine) {
    setNumber(child(levelLine, "level"), UserData::getInstance()->getLevel());
}

Node* MenuScreen::bindGoldLabel(Node* root) {
    Node* goldLabel = child(child(root, "buybg_diamond"), "diamondnum");
    // Written once, at binding. The caller keeps the returned label to write the count again when
    // the gold changes.
    setNumber(goldLabel, UserData::getInstance()->getGold());
    return goldLabel;
}

void MenuScreen::buyLife(Node* owner) {
    playClickSound();
    // Tested after the click sound, so the button is heard even when the lives are full and no
    // shop opens.
    if (UserData::getInstance()->getLifeCount() < LifeShopLayer::kMaxLives) {
        if (LifeShopLayer* shop = LifeShopLayer::create()) {
            owner->addChild(shop);
        }
    }
}

void MenuScreen::openRanks(Node* owner, const PlayedSong* start) {
    // A null from showOn means no ranks were put up, and only then is the host asked.
    if (RanksLayer::showOn(owner, start) == nullptr) {
        callHost("ShowLeaderboards");
    }
}

void MenuScreen::callHost(const char* method) {
    Lumo_JniManage::sharedManage()->getStaticMethod(kLumoHostActivityClassPath, method);
}

bool MenuScreen::showTip(Node* owner, const std::string& text) {
    if (owner == nullptr) {
        return false;
    }
    Lumo_TipSprite* tip = Lumo_TipSprite::createWithSpriteFrameName("s_bg.png");
    if (tip == nullptr) {
        return false;
    }
    const Size size = tip->getContentSize();
    if (Label* label = Label::create(text, kTipFont, kTipFontSize)) {
        // The label is a child of the tip, so half the tip's size centres it and it moves along
        // with the tip. Without a label the tip is still shown, just without text.
        label->setPosition(size.width / 2, size.height / 2);
        tip->addChild(label);
    }
    const Size window = Director::getInstance()->getWinSize();
    // The position counts in the owner's coordinates, so it is the middle of the window only for
    // an unscaled owner that sits at the origin.
    tip->setPosition(window.width / 2, window.height / 2);
    owner->addChild(tip, kTipZOrder);
    tip->tipAtion();
    return true;
}

engine::Button* MenuScreen::addTextButton(engine::Node* parent, const std::string& name,
                                          const std::string& title, engine::Size size,
                                          engine::Vec2 position, float fontSize,
                                          std::function<void()> onClick) {
    // A null parent takes the same way out as a missing image, so no button is created that nobody
    // would own.
    engine::Button* button = parent != nullptr ? engine::Button::create("m_row.png") : nullptr;
    if (button == nullptr) {
        return nullptr;
    }
    // Scale-9 drawing lets the middle of the image stretch to the size set next while the corners
    // keep their shape.
    button->setScale9Enabled(true, {24.0f, 24.0f, 16.0f, 16.0f});
    button->setContentSize(size);
    button->setPosition(position);
    button->setName(name);
    button->setTitleText(title);
    button->setTitleFontSize(fontSize);
    // The click sound is part of the handler, so onClick should not play it again. An empty
    // onClick is allowed and leaves a button that only makes the sound.
    button->addClickEventListener([onClick = std::move(onClick)](engine::Ref*) {
        playClickSound();
        if (onClick) {
            onClick();
        }
    });
    parent->addChild(button);
    return button;
}
