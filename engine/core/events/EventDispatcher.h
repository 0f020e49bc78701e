// Delivers touch, keyboard and custom events to listeners, synchronously, in priority order:
// fixed priorities below 0 (ascending), then scene-graph listeners (the node drawn on top
// first), then fixed priorities above 0 (ascending); ties in the order added.
// Listeners may be added or removed while an event is being dispatched: an added listener
// hears from the next event on, a removed one hears nothing more.
// Retains its listeners. Main thread only.
#pragma once

#include "engine/core/events/EventKeyboard.h"
#include "engine/core/events/EventListener.h"
#include "engine/core/events/EventTouch.h"
#include "engine/core/math/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventMouse;
class Node;
class Touch;

// One touch point of injected input: an id that stays the same from down to up, a place, and
// when it happened in ms on EventClock's clock (none: when it is handled).
struct TouchPoint {
    int id = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::optional<double> timeMs = std::nullopt;
};

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // `node` must outlive the registration (a node's cleanup and destructor remove it).
    // A listener can be registered once; registering it again is a programmer error
    // (asserted, then ignored).
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is the scene graph's and is refused (asserted, then ignored).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A fixed-priority (1) custom listener; returned so it can be removed.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    void removeEventListener(EventListener* listener);
    // Every custom listener of `eventName`, whoever added it.
    void removeCustomEventListeners(const std::string& eventName);
    void removeEventListenersForType(EventListener::Type type);
    // The listeners bound to `node` (and its subtree when recursive).
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    void setPriority(EventListener* listener, int fixedPriority);
    std::size_t getListenerCount() const;

    // Off: no key event and no new touch is delivered (custom events still are); touches
    // that were down before are cancelled when they end, and touches that go down while it is
    // off stay unheard until they end.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // Delivers `event` to the listeners of its kind.
    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    // Input injection (platforms and tests), locations in design points. A began with an id
    // already down cancels the old touch first; moves and ends of unknown ids are ignored. Each
    // touch carries its point's time (Touch::getTimeMs) through the phase it is delivered in.
    void handleTouchesBegan(std::span<const TouchPoint> points);
    void handleTouchesMoved(std::span<const TouchPoint> points);
    void handleTouchesEnded(std::span<const TouchPoint> points);
    void handleTouchesCancelled(std::span<const TouchPoint> points);
    // Cancels every touch that is down (e.g. when the app goes to the background).
    void cancelAllTouches();
    std::size_t getActiveTouchCount() const { return m_activeTouches.size(); }
    // True while `touch` is down: it began and has neither ended nor been cancelled.
    bool isTouchDown(const Touch* touch) const;
    // `timeMs`: when the key went down or up (EventClock's ms), none when unknown.
    void handleKey(EventKeyboard::KeyCode code, bool pressed,
                   std::optional<double> timeMs = std::nullopt);
    // A turn of the mouse wheel over `at` (design points); `scrollY` in steps, up positive.
    void handleMouseScroll(const Vec2& at, float scrollY,
                           std::optional<double> timeMs = std::nullopt);

private:
    class Scratch;
    class TouchList;

    void addListener(EventListener* listener);
    // The live listeners of `listenerID`, in delivery order.
    void collect(std::string_view listenerID, std::vector<EventListener*>& out);
    void sortListeners(std::vector<EventListener*>& listeners);
    void assignDrawOrder(Node* node, uint32_t& counter);
    bool isListening(const EventListener* listener) const;
    void dispatchTouchEvent(EventTouch& event);
    void deliverTouchEvent(EventTouch& event);
    void dispatchKeyboardEvent(EventKeyboard& event);
    void dispatchMouseEvent(EventMouse& event);
    void dispatchCustom(EventCustom& event);
    void handleTouches(EventTouch::EventCode code, std::span<const TouchPoint> points);
    void unregister(EventListener* listener);
    void purgeIfIdle();
    void purge();

    std::vector<EventListener*> m_listeners; // retained, in order added
    std::vector<Touch*> m_activeTouches;     // retained
    std::vector<Touch*> m_silentTouches;     // went down while delivery was off
    // Listener lists for nested dispatches, reused so dispatching does not allocate.
    std::vector<std::unique_ptr<std::vector<EventListener*>>> m_scratch;
    std::size_t m_scratchUsed = 0;
    // Touch lists for nested dispatches, reused the same way.
    std::vector<std::unique_ptr<std::vector<Touch*>>> m_touchLists;
    std::size_t m_touchListsUsed = 0;
    int m_dispatchDepth = 0;
    bool m_needsPurge = false;
    bool m_enabled = true;
    unsigned long long m_arrival = 0;
    uint64_t m_orderSerial = 0;
    uint64_t m_orderTreeRevision = 0; // Node::getTreeRevision() at the last draw-order walk
    bool m_orderWalked = false;
    std::size_t m_deadCount = 0; // unregistered listeners not yet purged
};

} // namespace engine
