// The modal backdrop: black at alpha 150, fading in over 0.2 s, swallowing every touch.
#include "Classes/Lumo/Lumo_TouchLayer.h"

#include "engine/core/actions/FadeOut.h"
#include "engine/core/actions/FadeTo.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"

using namespace engine;

namespace {
constexpr uint8_t kBackdropAlpha = 150;
}

Lumo_TouchLayer* Lumo_TouchLayer::create() {
    return createAndInit<Lumo_TouchLayer>();
}

Lumo_TouchLayer::~Lumo_TouchLayer() = default;

bool Lumo_TouchLayer::init() {
    if (!LayerColor::init(Color4B(0, 0, 0, kBackdropAlpha))) {
        return false;
    }
    m_listener = EventListenerTouchOneByOne::create();
    m_listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onTouchBegan(touch, event);
    };
    m_listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    m_listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), this);
    m_listener->setSwallowTouches(true);

    setOpacity(0);
    runAction(FadeTo::create(0.2f, kBackdropAlpha));
    return true;
}

void Lumo_TouchLayer::onEnter() {
    LayerColor::onEnter();
}

void Lumo_TouchLayer::onExit() {
    LayerColor::onExit();
    if (m_listener && m_listener->isRegistered()) {
        getEventDispatcher().removeEventListener(m_listener.get());
    }
}

bool Lumo_TouchLayer::onTouchBegan(Touch*, Event*) {
    return true;
}

void Lumo_TouchLayer::onTouchMoved(Touch*, Event*) {}

void Lumo_TouchLayer::onTouchEnded(Touch*, Event*) {}

void Lumo_TouchLayer::quitAtion() {
    runAction(FadeOut::create(0.1f));
}
