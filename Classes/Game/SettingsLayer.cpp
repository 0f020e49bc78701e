// The SETTINGS overlay.
#include "Classes/Game/SettingsLayer.h"

#include "Classes/Game/GameSettings.h"
#include "Classes/Game/MenuScreen.h"
#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Text.h"

using namespace engine;

namespace {

constexpr const char* kFont = "DejaVuSans-Bold.ttf";
constexpr float kOpenTime = 0.15f;
const Color3B kWhite(240, 236, 255);
const Color3B kOn(150, 255, 140);
const Color3B kOff(170, 150, 230);
const Color3B kDim(170, 150, 230);

Text* addText(Node* parent, const char* name, const char* text, float size, const Color3B& color,
              Vec2 at, Vec2 anchor = Vec2(0.5f, 0.5f)) {
    Text* label = Text::create(text, kFont, size);
    if (label == nullptr) {
        return nullptr;
    }
    label->setName(name);
    label->setTextColor(color);
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    parent->addChild(label);
    return label;
}

} // namespace

SettingsLayer* SettingsLayer::create() {
    return createAndInit<SettingsLayer>();
}

SettingsLayer* SettingsLayer::showOn(Node* scene) {
    if (scene == nullptr) {
        return nullptr;
    }
    if (auto* shown = dynamic_cast<SettingsLayer*>(scene->getChildByName(kName))) {
        return shown;
    }
    SettingsLayer* layer = create();
    if (layer != nullptr) {
        scene->addChild(layer, kZOrder, kName);
    }
    return layer;
}

bool SettingsLayer::init() {
    if (!LayerColor::init(Color4B(0, 0, 0, 0))) {
        return false;
    }
    setCascadeOpacityEnabled(false);
    if (Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create()) {
        addChild(backdrop, 0);
    }
    const Size size = Director::getInstance()->getVisibleSize();
    Node* panel = Node::create();
    panel->setContentSize(size);
    addChild(panel, 1);
    if (Sprite* frame = Sprite::createWithSpriteFrameName("k_panel.png")) {
        frame->setPosition(size.width / 2, 350);
        panel->addChild(frame);
    }
    if (Sprite* heading = Sprite::createWithSpriteFrameName("g_title.png")) {
        heading->setPosition(size.width / 2, 616);
        panel->addChild(heading);
    }

    // One row per setting: the whole row is the button, its value at the right end.
    Button* freePlay = Button::create("m_row.png", "m_row_p.png");
    freePlay->setName("freeplay");
    freePlay->setPosition(Vec2(size.width / 2, 470));
    freePlay->addClickEventListener([this](Ref*) { toggleFreePlay(); });
    panel->addChild(freePlay);
    const Size row = freePlay->getContentSize();
    addText(freePlay, "name", "FREE PLAY", 30, kWhite, Vec2(40, row.height / 2), Vec2(0, 0.5f));
    m_freePlayValue = addText(freePlay, "value", "", 30, kOff, Vec2(row.width - 40, row.height / 2),
                              Vec2(1, 0.5f));
    addText(panel, "freeplay_hint", "Plays cost no life; the shop is not needed.", 20, kDim,
            Vec2(size.width / 2, 410));
    m_freePlay = freePlay;

    Button* noFail = Button::create("m_row.png", "m_row_p.png");
    noFail->setName("nofail");
    noFail->setPosition(Vec2(size.width / 2, 330));
    noFail->addClickEventListener([this](Ref*) { toggleNoFail(); });
    panel->addChild(noFail);
    addText(noFail, "name", "NO FAIL", 30, kWhite, Vec2(40, row.height / 2), Vec2(0, 0.5f));
    m_noFailValue =
        addText(noFail, "value", "", 30, kOff, Vec2(row.width - 40, row.height / 2), Vec2(1, 0.5f));
    addText(panel, "nofail_hint", "An empty life bar plays on to the end; the play counts as lost.",
            20, kDim, Vec2(size.width / 2, 270));
    m_noFail = noFail;

    Button* back = Button::create("k_back.png", "k_back_p.png");
    back->setName("back");
    back->setPosition(Vec2(size.width / 2, 82));
    back->addClickEventListener([this](Ref*) { close(); });
    panel->addChild(back);

    showValues();

    if (Lumo_KeyFocus* focus = Lumo_KeyFocus::create()) {
        focus->addTarget(freePlay);
        focus->addTarget(noFail);
        focus->addTarget(back);
        focus->focus(freePlay);
        focus->setBackHandler([this] { close(); });
        focus->setModal(true);
        addChild(focus, 2);
    }
    panel->setScale(0.9f);
    panel->runAction(EaseSineOut::create(ScaleTo::create(kOpenTime, 1.0f)));
    return true;
}

void SettingsLayer::showValues() {
    const bool on = GameSettings::freePlay();
    if (m_freePlayValue != nullptr) {
        m_freePlayValue->setString(on ? "ON" : "OFF");
        m_freePlayValue->setTextColor(on ? kOn : kOff);
    }
    const bool noFail = GameSettings::noFail();
    if (m_noFailValue != nullptr) {
        m_noFailValue->setString(noFail ? "ON" : "OFF");
        m_noFailValue->setTextColor(noFail ? kOn : kOff);
    }
}

void SettingsLayer::toggleNoFail() {
    MenuScreen::playClickSound();
    GameSettings::setNoFail(!GameSettings::noFail());
    showValues();
}

void SettingsLayer::toggleFreePlay() {
    MenuScreen::playClickSound();
    GameSettings::setFreePlay(!GameSettings::freePlay());
    showValues();
}

void SettingsLayer::close() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    MenuScreen::playClickSound();
    removeFromParent();
}
