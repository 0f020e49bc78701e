// The base of the touchable scene-file nodes: touch handling, enabled/highlighted state,
// touch and click callbacks, and cloning (list-view item templates).
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/ui/scene/LayoutRules.h"

#include <functional>

namespace engine {

class Event;
class EventListenerTouchOneByOne;
class Touch;

// Touches arrive through a one-by-one listener with scene-graph priority (the widget drawn
// on top is asked first) that swallows what it claims. A touch is claimed when it begins
// inside the widget's content rectangle (and inside every clipping ancestor) while the widget
// is touch-enabled, enabled and visible with all its ancestors, and no other finger holds it.
//
// Events, for a claimed touch: BEGAN; MOVED for every move (the widget is highlighted while
// the finger is inside); on release ENDED and then the click callback when the finger is
// inside, CANCELED when it slid off (or when the system cancels the touch, or a scrolling
// ancestor takes the touch over). Callbacks run synchronously; they may remove the widget.
//
// Every ancestor widget sees the touch first through interceptTouchEvent (a list view uses it
// to turn a drag that starts on an item into a scroll).
class Widget : public Node, public LayoutRulesHolder {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    Widget();
    ~Widget() override;
    static Widget* create();
    bool init() override;

    // Off by default for plain widgets, on for buttons.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    // A disabled widget claims no touch (a button shows its disabled picture).
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return m_swallowTouches; }
    // Pressed look; set while a claimed touch is inside.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

    // Replace the previous callback of the same kind.
    void addTouchEventListener(TouchCallback callback) { m_touchCallback = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { m_clickCallback = std::move(callback); }
    // A press from the keyboard: what a tap that began and ended inside does (BEGAN, ENDED,
    // then the click), when the widget is touch-enabled, enabled, visible in its tree and held by
    // no finger. True when it acted.
    bool activate();
    // True when activate() would act.
    bool isActivatable() const;

    // True when the world (design-space) point lies in the content rectangle (edges included).
    virtual bool hitTest(const Vec2& worldPoint) const;
    // True when a clipping ancestor hides the world point.
    bool isClippedOut(const Vec2& worldPoint) const;
    virtual bool isClippingEnabled() const { return false; }

    Vec2 getTouchBeganPosition() const { return m_touchBeganPosition; }
    Vec2 getTouchMovePosition() const { return m_touchMovePosition; }
    Vec2 getTouchEndPosition() const { return m_touchEndPosition; }

    // A deep copy: this widget's kind and properties, its callbacks, and clones of its children
    // (docs: cloneNode handles every node kind of engine/ui). Autoreleased.
    Widget* clone() const;

    // Called on each ancestor widget (nearest first) before `sender` handles a touch phase.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    // Stops handling the claimed touch: unhighlights and sends CANCELED. Later phases of that
    // touch still reach the ancestors' interceptTouchEvent.
    void cancelTouchTracking();
    // The touch this widget claimed and has not released, or null.
    Touch* getTrackedTouch() const { return m_trackedTouch; }

    void onEnter() override;
    void onExit() override;

protected:
    // A new, autoreleased, default-initialised instance of the same kind.
    virtual Widget* createCloneInstance() const;
    // Copies the kind's own properties from `model` (same kind). Overrides call the base.
    virtual void copySpecialProperties(const Widget* model);
    virtual void onPressStateChanged() {}

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    void fireTouchEvent(TouchEventType type);
    void fireClick();
    void propagateToAncestors(TouchEventType type, Touch* touch);
    bool isVisibleInTree() const;

private:
    void registerListener();
    void unregisterListener();

    bool m_touchEnabled = false;
    bool m_enabled = true;
    bool m_swallowTouches = true;
    bool m_highlighted = false;
    bool m_trackingCancelled = false;
    Touch* m_trackedTouch = nullptr; // owned by the dispatcher while down
    Vec2 m_touchBeganPosition, m_touchMovePosition, m_touchEndPosition;
    TouchCallback m_touchCallback;
    ClickCallback m_clickCallback;
    RefPtr<EventListenerTouchOneByOne> m_listener;
};

} // namespace engine
