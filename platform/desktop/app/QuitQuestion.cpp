// The in-game quit question.
#include "platform/desktop/app/QuitQuestion.h"

#include "Classes/Lumo/Lumo_KeyFocus.h"
#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/core/nodes/Scene.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/widgets/Button.h"

using namespace engine;

namespace {

constexpr float kOpenTime = 0.15f;

void playClick() {
    AudioEngine::getInstance()->playEffect("buttonEff.mp3", false, 1.0f, 0.0f, 1.0f);
}

} // namespace

QuitQuestion* QuitQuestion::create(std::function<void()> onQuit) {
    auto* question = new QuitQuestion();
    if (question->init(std::move(onQuit))) {
        question->autorelease();
        return question;
    }
    delete question;
    return nullptr;
}

QuitQuestion* QuitQuestion::on(Scene* scene) {
    return scene != nullptr ? dynamic_cast<QuitQuestion*>(scene->getChildByName(kName)) : nullptr;
}

QuitQuestion* QuitQuestion::showOn(Scene* scene, std::function<void()> onQuit) {
    if (scene == nullptr) {
        return nullptr;
    }
    if (QuitQuestion* shown = on(scene)) {
        return shown;
    }
    QuitQuestion* question = create(std::move(onQuit));
    if (question != nullptr) {
        scene->addChild(question, kZOrder, kName);
    }
    return question;
}

bool QuitQuestion::init(std::function<void()> onQuit) {
    if (!LayerColor::init(Color4B(0, 0, 0, 0))) {
        return false;
    }
    m_onQuit = std::move(onQuit);
    setCascadeOpacityEnabled(false);
    if (Lumo_TouchLayer* backdrop = Lumo_TouchLayer::create()) {
        addChild(backdrop, 0);
    }
    const Size size = Director::getInstance()->getVisibleSize();
    Node* panel = Sprite::createWithSpriteFrameName("q_panel.png");
    if (panel == nullptr) {
        panel = Node::create();
        panel->setContentSize(Size(620, 330));
        panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    }
    panel->setPosition(size.width / 2, size.height / 2);
    addChild(panel, 1);
    const Size p = panel->getContentSize();
    if (Sprite* title = Sprite::createWithSpriteFrameName("q_title.png")) {
        title->setPosition(p.width / 2, p.height * 0.7f);
        panel->addChild(title);
    }
    Button* quit = Button::create("q_quit.png", "q_quit_p.png");
    Button* cancel = Button::create("q_cancel.png", "q_cancel_p.png");
    quit->setName("quit");
    cancel->setName("cancel");
    quit->setPosition(p.width * 0.28f, p.height * 0.28f);
    cancel->setPosition(p.width * 0.72f, p.height * 0.28f);
    quit->addClickEventListener([this](Ref*) { confirm(); });
    cancel->addClickEventListener([this](Ref*) { this->cancel(); });
    panel->addChild(quit);
    panel->addChild(cancel);
    m_quit = quit;
    m_cancel = cancel;

    if (Lumo_KeyFocus* focus = Lumo_KeyFocus::create()) {
        focus->addTarget(quit);
        focus->addTarget(cancel);
        focus->setBackHandler([this] { this->cancel(); });
        focus->setModal(true);
        addChild(focus, 2);
    }
    panel->setScale(0.8f);
    panel->runAction(EaseSineOut::create(ScaleTo::create(kOpenTime, 1.0f)));
    return true;
}

void QuitQuestion::confirm() {
    if (m_answered) {
        return;
    }
    m_answered = true;
    playClick();
    if (m_onQuit) {
        std::function<void()> quit = m_onQuit;
        quit();
    }
}

void QuitQuestion::cancel() {
    if (m_answered) {
        return;
    }
    m_answered = true;
    playClick();
    removeFromParent();
}
