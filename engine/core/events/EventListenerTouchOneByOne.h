// Hears each touch on its own. onTouchBegan returning true claims the touch: the listener then
// hears its moves and its end or cancel. With swallowing on, a claimed touch reaches no other
// listener (one-by-one or all-at-once).
#pragma once

#include "engine/core/events/EventListener.h"

#include <functional>
#include <vector>

namespace engine {

class Event;
class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__engine_touch_one_by_one";

    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool swallow) { m_swallow = swallow; }
    bool isSwallowTouches() const { return m_swallow; }
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }
    // Touches claimed and not yet ended.
    const std::vector<Touch*>& getClaimedTouches() const { return m_claimed; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne();
    ENGINE_ALLOW_CREATE;
    bool init() { return true; }

private:
    friend class EventDispatcher;

    bool m_swallow = false;
    std::vector<Touch*> m_claimed;
};

} // namespace engine
