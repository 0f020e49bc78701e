// The transition curtain: sound, close, hold, sound, open, gone.
#include "Classes/Game/app/ChangerLayer.h"

#include "Classes/Lumo/Lumo_TouchLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/actions/Actions.h"
#include "engine/core/director/Director.h"
#include "engine/ui/scene/SceneFileLoader.h"

using namespace engine;

namespace {

constexpr float kMoveTime = 0.3f;
// The ease-out wrapper maps t to t^(1/rate): with rate 0.2 the panels start slowly and are
// fastest when they arrive.
constexpr float kEaseRate = 0.2f;

ActionInterval* easedMove(const Vec2& to) {
    return EaseOut::create(MoveTo::create(kMoveTime, to), kEaseRate);
}

void playCurtainSound() {
    AudioEngine::getInstance()->playEffect("showPlayer.mp3", false, 1.0f, 0.0f, 1.0f);
}

} // namespace

ChangerLayer* ChangerLayer::create() {
    return createAndInit<ChangerLayer>();
}

bool ChangerLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    addChild(Lumo_TouchLayer::create());

    if (Node* root = SceneFileLoader::createNode("ChangeLayer.csb")) {
        root->setContentSize(Director::getInstance()->getVisibleSize());
        SceneFileLoader::doLayout(root);
        addChild(root);
        m_up = root->getChildByName("up_1");
        m_down = root->getChildByName("down_1");
    }
    enterAtion();
    return true;
}

void ChangerLayer::enterAtion() {
    playCurtainSound();
    if (m_up) {
        const Vec2 closed = m_up->getPosition();
        m_up->setPosition(closed.x, closed.y + m_up->getContentSize().height);
        m_up->runAction(easedMove(closed));
    }
    if (m_down) {
        const Vec2 closed = m_down->getPosition();
        m_down->setPosition(closed.x, closed.y - m_down->getContentSize().height);
        m_down->runAction(easedMove(closed));
    }
    runAction(
        Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { quiteAtion(); })));
}

void ChangerLayer::quiteAtion() {
    playCurtainSound();
    if (m_up) {
        const Vec2 at = m_up->getPosition();
        m_up->runAction(easedMove(Vec2(at.x, at.y + m_up->getContentSize().height)));
    }
    if (m_down) {
        const Vec2 at = m_down->getPosition();
        m_down->runAction(easedMove(Vec2(at.x, at.y - m_down->getContentSize().height)));
    }
    runAction(Sequence::create(DelayTime::create(kMoveTime),
                               CallFunc::create([this] { removeFromParentAndCleanup(true); })));
}
