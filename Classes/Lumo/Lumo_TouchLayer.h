// The kit's modal backdrop: a translucent black layer that claims every touch reaching it, so
// nothing beneath an overlay can be touched while the overlay's own widgets keep working.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/LayerColor.h"

namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Touch;
} // namespace engine

// Ownership: engine reference counting; the owner's child list keeps it alive. Its one-by-one
// listener is registered once, at init, with scene-graph priority (nodes drawn above it get a
// touch first) and swallowing; it is removed when the layer leaves the scene, so a touch layer
// that leaves and comes back blocks nothing. Sets no tag of its own. Main thread only.
class Lumo_TouchLayer : public engine::LayerColor {
public:
    // Autoreleased, or null when init fails (nothing leaked).
    static Lumo_TouchLayer* create();
    ~Lumo_TouchLayer() override;

    void onEnter() override;
    void onExit() override;
    bool init() override;

    // Claims every touch, wherever it lies.
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchMoved(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);

    // Fades the backdrop out over 0.1 s; it keeps blocking touches until its owner removes it.
    void quitAtion();

    engine::EventListenerTouchOneByOne* getTouchListener() const { return m_listener.get(); }

protected:
    Lumo_TouchLayer() = default;
    ENGINE_ALLOW_CREATE;

private:
    engine::RefPtr<engine::EventListenerTouchOneByOne> m_listener;
};
