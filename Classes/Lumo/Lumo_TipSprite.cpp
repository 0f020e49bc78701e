// The self-removing toast sprite.
#include "Classes/Lumo/Lumo_TipSprite.h"

#include "engine/base/Log.h"
#include "engine/core/actions/Actions.h"
#include "engine/ui/textures/SpriteFrameCache.h"

using namespace engine;

namespace {
constexpr float kPopTime = 0.3f;
constexpr float kShowTime = 0.8f;
constexpr float kFadeTime = 0.5f;
} // namespace

Lumo_TipSprite* Lumo_TipSprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        logError("Invalid spriteFrameName: %s", frameName.c_str());
    }
    return createWithSpriteFrame(frame);
}

Lumo_TipSprite* Lumo_TipSprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return nullptr;
    }
    return createAndInit<Lumo_TipSprite>(frame);
}

bool Lumo_TipSprite::init(SpriteFrame* frame) {
    return initWithSpriteFrame(frame);
}

void Lumo_TipSprite::tipAtion() {
    setOpacity(0);
    setScale(0.0f);
    runAction(
        Sequence::create(Spawn::create(ScaleTo::create(kPopTime, 1.0f), FadeIn::create(kPopTime)),
                         DelayTime::create(kShowTime), FadeOut::create(kFadeTime),
                         CallFunc::create([this] { removeFromParent(); })));
}
