// Event delivery.
#include "engine/core/events/EventDispatcher.h"

#include "engine/base/Log.h"
#include "engine/core/events/EventCustom.h"
#include "engine/core/events/EventListenerCustom.h"
#include "engine/core/events/EventListenerKeyboard.h"
#include "engine/core/events/EventListenerMouse.h"
#include "engine/core/events/EventListenerTouchAllAtOnce.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/events/Touch.h"
#include "engine/core/nodes/Node.h"

#include <algorithm>
#include <cassert>

namespace engine {

// A listener list borrowed from the pool for one dispatch; returned (emptied) on scope exit.
class EventDispatcher::Scratch {
public:
    explicit Scratch(EventDispatcher& d) : m_d(d) {
        if (m_d.m_scratchUsed == m_d.m_scratch.size()) {
            m_d.m_scratch.push_back(std::make_unique<std::vector<EventListener*>>());
        }
        m_list = m_d.m_scratch[m_d.m_scratchUsed++].get();
    }
    ~Scratch() {
        m_list->clear();
        --m_d.m_scratchUsed;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::vector<EventListener*>& list() { return *m_list; }

private:
    EventDispatcher& m_d;
    std::vector<EventListener*>* m_list;
};

// A touch list borrowed from the pool; returned (emptied) on scope exit.
class EventDispatcher::TouchList {
public:
    explicit TouchList(EventDispatcher& d) : m_d(d) {
        if (m_d.m_touchListsUsed == m_d.m_touchLists.size()) {
            m_d.m_touchLists.push_back(std::make_unique<std::vector<Touch*>>());
        }
        m_list = m_d.m_touchLists[m_d.m_touchListsUsed++].get();
    }
    ~TouchList() {
        m_list->clear();
        --m_d.m_touchListsUsed;
    }
    TouchList(const TouchList&) = delete;
    TouchList& operator=(const TouchList&) = delete;
    std::vector<Touch*>& list() { return *m_list; }

private:
    EventDispatcher& m_d;
    std::vector<Touch*>* m_list;
};

namespace {
// Keeps the dispatch depth for a scope, so removals during delivery are deferred.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

int group(const EventListener* l) {
    if (l->getSceneGraphNode() != nullptr) {
        return 1;
    }
    return l->getFixedPriority() < 0 ? 0 : 2;
}
} // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
    for (Touch* t : m_activeTouches) {
        t->release();
    }
}

// --- Registration ----------------------------------------------------------------------------

void EventDispatcher::addListener(EventListener* listener) {
    listener->retain();
    listener->m_registered = true;
    listener->m_arrival = ++m_arrival;
    m_listeners.push_back(listener);
    if (listener->m_node != nullptr) {
        ++listener->m_node->m_listenerCount;
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    assert(listener != nullptr && node != nullptr && "listener and node must not be null");
    assert((listener == nullptr || !listener->m_registered) &&
           "the listener is registered already; create one per registration");
    if (listener == nullptr || node == nullptr || listener->m_registered) {
        logError("EventDispatcher: scene-graph listener refused (null or already registered)");
        return;
    }
    listener->m_node = node;
    listener->m_fixedPriority = 0;
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener,
                                                        int fixedPriority) {
    assert(listener != nullptr && "the listener must not be null");
    assert(fixedPriority != 0 && "fixed priority 0 is the scene graph's; use another value");
    assert((listener == nullptr || !listener->m_registered) &&
           "the listener is registered already; create one per registration");
    if (listener == nullptr || fixedPriority == 0 || listener->m_registered) {
        logError("EventDispatcher: fixed-priority listener refused (null, priority 0 or already "
                 "registered)");
        return;
    }
    listener->m_node = nullptr;
    listener->m_fixedPriority = fixedPriority;
    addListener(listener);
}

EventListenerCustom*
EventDispatcher::addCustomEventListener(const std::string& eventName,
                                        std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    if (listener != nullptr) {
        addEventListenerWithFixedPriority(listener, 1);
    }
    return listener;
}

void EventDispatcher::unregister(EventListener* listener) {
    if (!listener->m_registered) {
        return;
    }
    listener->m_registered = false;
    if (listener->m_node != nullptr) {
        --listener->m_node->m_listenerCount;
        listener->m_node = nullptr;
    }
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE) {
        static_cast<EventListenerTouchOneByOne*>(listener)->m_claimed.clear();
    }
    m_needsPurge = true;
    ++m_deadCount;
}

void EventDispatcher::purgeIfIdle() {
    // A long list is compacted once a quarter of it is dead, so removing the listeners of many
    // nodes one by one (a long list of buttons going away) stays linear.
    constexpr std::size_t kShortList = 256;
    if (m_dispatchDepth == 0 && m_needsPurge &&
        (m_listeners.size() <= kShortList || m_deadCount * 4 >= m_listeners.size())) {
        purge();
    }
}

void EventDispatcher::purge() {
    m_needsPurge = false;
    m_deadCount = 0;
    std::vector<EventListener*> dead;
    std::erase_if(m_listeners, [&dead](EventListener* l) {
        if (!l->m_registered) {
            dead.push_back(l);
            return true;
        }
        return false;
    });
    // Released after the list is consistent: a destructor may call back in.
    for (EventListener* l : dead) {
        l->release();
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener != nullptr) {
        unregister(listener);
        purgeIfIdle();
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    for (EventListener* l : m_listeners) {
        if (l->getType() == EventListener::Type::CUSTOM && l->getListenerID() == eventName) {
            unregister(l);
        }
    }
    purgeIfIdle();
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    for (EventListener* l : m_listeners) {
        if (l->getType() == type) {
            unregister(l);
        }
    }
    purgeIfIdle();
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (node == nullptr) {
        return;
    }
    // Newest first: nodes usually go in the reverse order of their making (a list emptied from
    // its end); the scan stops at the node's last listener.
    for (auto it = m_listeners.rbegin(); node->m_listenerCount > 0 && it != m_listeners.rend();
         ++it) {
        if ((*it)->m_node == node) {
            unregister(*it);
        }
    }
    if (recursive) {
        for (Node* child : node->getChildren()) {
            removeEventListenersForTarget(child, true);
        }
    }
    purgeIfIdle();
}

void EventDispatcher::removeAllEventListeners() {
    for (EventListener* l : m_listeners) {
        unregister(l);
    }
    purgeIfIdle();
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (listener != nullptr && listener->m_node == nullptr && fixedPriority != 0) {
        listener->m_fixedPriority = fixedPriority;
    }
}

std::size_t EventDispatcher::getListenerCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_listeners.begin(), m_listeners.end(),
                      [](const EventListener* l) { return l->m_registered; }));
}

// --- Ordering --------------------------------------------------------------------------------

bool EventDispatcher::isListening(const EventListener* l) const {
    if (!l->m_registered || !l->m_enabled) {
        return false;
    }
    const Node* node = l->m_node;
    return node == nullptr || (node->isRunning() && !node->isExplicitlyPaused());
}

void EventDispatcher::collect(std::string_view listenerID, std::vector<EventListener*>& out) {
    for (EventListener* l : m_listeners) {
        if (isListening(l) && l->getListenerID() == listenerID && l->checkAvailable()) {
            out.push_back(l);
        }
    }
    sortListeners(out);
}

void EventDispatcher::assignDrawOrder(Node* node, uint32_t& counter) {
    // The order of Node::visit: children below zero, the node, the others. Later = on top.
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        assignDrawOrder(children[i], counter);
    }
    node->m_eventOrder = counter++;
    node->m_eventOrderSerial = m_orderSerial;
    for (; i < children.size(); ++i) {
        assignDrawOrder(children[i], counter);
    }
}

void EventDispatcher::sortListeners(std::vector<EventListener*>& listeners) {
    bool anyNode = false;
    for (const EventListener* l : listeners) {
        anyNode = anyNode || l->m_node != nullptr;
    }
    // The draw order of the last walk holds while no node has gained, lost or reordered a child
    // since and it numbered every node here; walking a large tree per event would cost more than
    // the delivery.
    bool known = anyNode && m_orderWalked && m_orderTreeRevision == Node::getTreeRevision();
    for (const EventListener* l : listeners) {
        if (!known) {
            break;
        }
        known = l->m_node == nullptr || l->m_node->m_eventOrderSerial == m_orderSerial;
    }
    if (anyNode && !known) {
        m_orderWalked = true;
        m_orderTreeRevision = Node::getTreeRevision();
        ++m_orderSerial;
        uint32_t counter = 0;
        for (const EventListener* l : listeners) {
            if (l->m_node == nullptr || l->m_node->m_eventOrderSerial == m_orderSerial) {
                continue;
            }
            Node* root = l->m_node;
            while (root->getParent() != nullptr) {
                root = root->getParent();
            }
            assignDrawOrder(root, counter);
        }
    }
    std::sort(listeners.begin(), listeners.end(),
              [](const EventListener* a, const EventListener* b) {
                  const int ga = group(a);
                  const int gb = group(b);
                  if (ga != gb) {
                      return ga < gb;
                  }
                  if (ga == 1) {
                      if (a->m_node->m_eventOrder != b->m_node->m_eventOrder) {
                          return a->m_node->m_eventOrder > b->m_node->m_eventOrder; // top first
                      }
                  } else if (a->m_fixedPriority != b->m_fixedPriority) {
                      return a->m_fixedPriority < b->m_fixedPriority;
                  }
                  return a->m_arrival < b->m_arrival;
              });
}

// --- Dispatch --------------------------------------------------------------------------------

void EventDispatcher::dispatchEvent(Event* event) {
    if (event == nullptr) {
        return;
    }
    switch (event->getType()) {
    case Event::Type::TOUCH:
        dispatchTouchEvent(*static_cast<EventTouch*>(event));
        break;
    case Event::Type::KEYBOARD:
        dispatchKeyboardEvent(*static_cast<EventKeyboard*>(event));
        break;
    case Event::Type::MOUSE:
        dispatchMouseEvent(*static_cast<EventMouse*>(event));
        break;
    case Event::Type::CUSTOM:
        dispatchCustom(*static_cast<EventCustom*>(event));
        break;
    }
    purgeIfIdle();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName, userData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchCustom(EventCustom& event) {
    DepthGuard depth(m_dispatchDepth);
    Scratch scratch(*this);
    auto& listeners = scratch.list();
    collect(event.getEventName(), listeners);
    for (EventListener* l : listeners) {
        if (l->getType() != EventListener::Type::CUSTOM || !isListening(l)) {
            continue;
        }
        event.m_currentTarget = l->m_node;
        static_cast<EventListenerCustom*>(l)->invoke(&event);
        if (event.isStopped()) {
            break;
        }
    }
}

void EventDispatcher::dispatchKeyboardEvent(EventKeyboard& event) {
    if (!m_enabled) {
        return;
    }
    DepthGuard depth(m_dispatchDepth);
    Scratch scratch(*this);
    auto& listeners = scratch.list();
    collect(EventListenerKeyboard::LISTENER_ID, listeners);
    for (EventListener* l : listeners) {
        if (!isListening(l)) {
            continue;
        }
        auto* kl = static_cast<EventListenerKeyboard*>(l);
        event.m_currentTarget = l->m_node;
        const auto& callback = event.isPressed() ? kl->onKeyPressed : kl->onKeyReleased;
        if (callback) {
            callback(event.getKeyCode(), &event);
        }
        if (event.isStopped()) {
            break;
        }
    }
}

void EventDispatcher::dispatchMouseEvent(EventMouse& event) {
    if (!m_enabled) {
        return;
    }
    DepthGuard depth(m_dispatchDepth);
    Scratch scratch(*this);
    auto& listeners = scratch.list();
    collect(EventListenerMouse::LISTENER_ID, listeners);
    for (EventListener* l : listeners) {
        if (!isListening(l)) {
            continue;
        }
        event.m_currentTarget = l->m_node;
        if (auto& callback = static_cast<EventListenerMouse*>(l)->onMouseScroll) {
            callback(&event);
        }
        if (event.isStopped()) {
            break;
        }
    }
}

void EventDispatcher::handleMouseScroll(const Vec2& at, float scrollY,
                                        std::optional<double> timeMs) {
    EventMouse event(at, scrollY, timeMs);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch& event) {
    if (m_enabled) {
        deliverTouchEvent(event);
    }
}

void EventDispatcher::deliverTouchEvent(EventTouch& event) {
    DepthGuard depth(m_dispatchDepth);
    Scratch oneByOneScratch(*this);
    Scratch allAtOnceScratch(*this);
    auto& oneByOne = oneByOneScratch.list();
    auto& allAtOnce = allAtOnceScratch.list();
    collect(EventListenerTouchOneByOne::LISTENER_ID, oneByOne);
    collect(EventListenerTouchAllAtOnce::LISTENER_ID, allAtOnce);
    const EventTouch::EventCode code = event.getEventCode();

    // Touches no one-by-one listener swallowed go on to the all-at-once listeners.
    TouchList remainingList(*this);
    std::vector<Touch*>& remaining = remainingList.list();
    for (Touch* touch : event.getTouches()) {
        bool swallowed = false;
        for (EventListener* l : oneByOne) {
            if (!isListening(l)) {
                continue;
            }
            auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
            event.m_currentTarget = l->m_node;
            bool claimed = false;
            if (code == EventTouch::EventCode::BEGAN) {
                claimed = listener->onTouchBegan && listener->onTouchBegan(touch, &event);
                if (claimed && listener->m_registered) {
                    listener->m_claimed.push_back(touch);
                }
            } else {
                auto& owned = listener->m_claimed;
                auto it = std::find(owned.begin(), owned.end(), touch);
                claimed = it != owned.end();
                if (claimed) {
                    if (code != EventTouch::EventCode::MOVED) {
                        owned.erase(it);
                    }
                    const auto& callback =
                        code == EventTouch::EventCode::MOVED   ? listener->onTouchMoved
                        : code == EventTouch::EventCode::ENDED ? listener->onTouchEnded
                                                               : listener->onTouchCancelled;
                    if (callback) {
                        callback(touch, &event);
                    }
                }
            }
            if (event.isStopped()) {
                return;
            }
            if (claimed && listener->m_swallow) {
                swallowed = true;
                break;
            }
        }
        if (!swallowed && !allAtOnce.empty()) {
            remaining.push_back(touch);
        }
    }
    if (remaining.empty()) {
        return;
    }
    for (EventListener* l : allAtOnce) {
        if (!isListening(l)) {
            continue;
        }
        auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
        event.m_currentTarget = l->m_node;
        const auto& callback = code == EventTouch::EventCode::BEGAN   ? listener->onTouchesBegan
                               : code == EventTouch::EventCode::MOVED ? listener->onTouchesMoved
                               : code == EventTouch::EventCode::ENDED
                                   ? listener->onTouchesEnded
                                   : listener->onTouchesCancelled;
        if (callback) {
            callback(remaining, &event);
        }
        if (event.isStopped()) {
            return;
        }
    }
}

// --- Input injection -------------------------------------------------------------------------

void EventDispatcher::handleTouches(EventTouch::EventCode code,
                                    std::span<const TouchPoint> points) {
    TouchList touchList(*this);
    std::vector<Touch*>& touches = touchList.list();
    auto findActive = [this](int id) -> Touch* {
        for (Touch* t : m_activeTouches) {
            if (t->getID() == id) {
                return t;
            }
        }
        return nullptr;
    };
    for (const TouchPoint& p : points) {
        const Vec2 location(p.x, p.y);
        Touch* touch = findActive(p.id);
        if (code == EventTouch::EventCode::BEGAN) {
            if (touch != nullptr) {
                // The platform lost the end of this touch: cancel it before starting again.
                const TouchPoint last{p.id, touch->getLocation().x, touch->getLocation().y,
                                      p.timeMs};
                handleTouches(EventTouch::EventCode::CANCELLED, std::span(&last, 1));
            }
            touch = new Touch();
            touch->setTouchInfo(p.id, location);
            m_activeTouches.push_back(touch); // the new reference is the active list's
        } else if (touch == nullptr) {
            continue;
        } else {
            touch->moveTo(location);
        }
        touch->setTimeMs(p.timeMs);
        if (std::find(touches.begin(), touches.end(), touch) == touches.end()) {
            touches.push_back(touch);
        }
    }
    if (touches.empty()) {
        return;
    }
    const bool ending =
        code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED;
    // A touch that went down while delivery was off stays unheard until it ends.
    TouchList heardList(*this);
    std::vector<Touch*>& heard = heardList.list();
    for (Touch* touch : touches) {
        if (code == EventTouch::EventCode::BEGAN && !m_enabled) {
            m_silentTouches.push_back(touch);
        } else if (std::find(m_silentTouches.begin(), m_silentTouches.end(), touch) ==
                   m_silentTouches.end()) {
            heard.push_back(touch);
        }
    }
    // While delivery is off, touches heard before are neither moved nor ended: they are
    // cancelled, so every claimer is released and no click can happen.
    if (!heard.empty() && (m_enabled || ending)) {
        EventTouch event;
        event.setEventCode(m_enabled ? code : EventTouch::EventCode::CANCELLED);
        event.m_touches.swap(heard); // lent for the dispatch, handed back below
        deliverTouchEvent(event);
        event.m_touches.swap(heard);
        purgeIfIdle();
    }

    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        for (Touch* touch : touches) {
            std::erase(m_silentTouches, touch);
            // No listener may keep a claim on a touch that is gone.
            for (EventListener* l : m_listeners) {
                if (l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE) {
                    std::erase(static_cast<EventListenerTouchOneByOne*>(l)->m_claimed, touch);
                }
            }
            auto it = std::find(m_activeTouches.begin(), m_activeTouches.end(), touch);
            if (it != m_activeTouches.end()) {
                m_activeTouches.erase(it);
                touch->release();
            }
        }
    }
}

void EventDispatcher::handleTouchesBegan(std::span<const TouchPoint> points) {
    handleTouches(EventTouch::EventCode::BEGAN, points);
}

void EventDispatcher::handleTouchesMoved(std::span<const TouchPoint> points) {
    handleTouches(EventTouch::EventCode::MOVED, points);
}

void EventDispatcher::handleTouchesEnded(std::span<const TouchPoint> points) {
    handleTouches(EventTouch::EventCode::ENDED, points);
}

void EventDispatcher::handleTouchesCancelled(std::span<const TouchPoint> points) {
    handleTouches(EventTouch::EventCode::CANCELLED, points);
}

bool EventDispatcher::isTouchDown(const Touch* touch) const {
    return std::find(m_activeTouches.begin(), m_activeTouches.end(), touch) !=
           m_activeTouches.end();
}

void EventDispatcher::cancelAllTouches() {
    std::vector<TouchPoint> points;
    for (const Touch* t : m_activeTouches) {
        points.push_back({t->getID(), t->getLocation().x, t->getLocation().y});
    }
    if (!points.empty()) {
        handleTouchesCancelled(points);
    }
}

void EventDispatcher::handleKey(EventKeyboard::KeyCode code, bool pressed,
                                std::optional<double> timeMs) {
    EventKeyboard event(code, pressed, timeMs);
    dispatchEvent(&event);
}

} // namespace engine
