// Widget touch handling and cloning.
#include "engine/ui/widgets/Widget.h"

#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerTouchOneByOne.h"
#include "engine/core/events/Touch.h"
#include "engine/ui/widgets/NodeClone.h"

namespace engine {

Widget::Widget() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// A registered listener is removed by Node's destructor with the node's other listeners.
Widget::~Widget() = default;

Widget* Widget::create() {
    auto* w = new Widget();
    if (!w->init()) {
        delete w;
        return nullptr;
    }
    w->autorelease();
    return w;
}

bool Widget::init() {
    return Node::init();
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == m_touchEnabled) {
        return;
    }
    m_touchEnabled = enabled;
    if (enabled && isRunning()) {
        registerListener();
    } else if (!enabled) {
        unregisterListener();
    }
}

void Widget::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled && m_trackedTouch) {
        cancelTouchTracking();
    }
    onPressStateChanged();
}

void Widget::setSwallowTouches(bool swallow) {
    m_swallowTouches = swallow;
    if (m_listener) {
        m_listener->setSwallowTouches(swallow);
    }
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted != m_highlighted) {
        m_highlighted = highlighted;
        onPressStateChanged();
    }
}

void Widget::registerListener() {
    if (m_listener && m_listener->isRegistered()) {
        return;
    }
    m_listener = EventListenerTouchOneByOne::create();
    m_listener->setSwallowTouches(m_swallowTouches);
    m_listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    m_listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    m_listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    m_listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), this);
}

void Widget::unregisterListener() {
    if (m_listener) {
        if (m_listener->isRegistered()) {
            getEventDispatcher().removeEventListener(m_listener.get());
        }
        m_listener = nullptr;
    }
    m_trackedTouch = nullptr;
}

void Widget::onEnter() {
    Node::onEnter();
    if (m_touchEnabled) {
        registerListener();
    }
}

void Widget::onExit() {
    unregisterListener();
    if (m_highlighted) {
        setHighlighted(false);
    }
    Node::onExit();
}

bool Widget::isVisibleInTree() const {
    for (const Node* n = this; n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return true;
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    Vec2 p = convertToNodeSpace(worldPoint);
    const Size& s = getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(p);
}

bool Widget::isClippedOut(const Vec2& worldPoint) const {
    for (const Node* n = getParent(); n != nullptr; n = n->getParent()) {
        const auto* w = dynamic_cast<const Widget*>(n);
        if (w && w->isClippingEnabled()) {
            Vec2 p = w->convertToNodeSpace(worldPoint);
            const Size& s = w->getContentSize();
            if (!Rect(0, 0, s.width, s.height).containsPoint(p)) {
                return true;
            }
        }
    }
    return false;
}

void Widget::propagateToAncestors(TouchEventType type, Touch* touch) {
    for (Node* n = getParent(); n != nullptr; n = n->getParent()) {
        if (auto* w = dynamic_cast<Widget*>(n)) {
            w->interceptTouchEvent(type, this, touch);
        }
    }
}

void Widget::interceptTouchEvent(TouchEventType, Widget*, Touch*) {}

bool Widget::isActivatable() const {
    return m_touchEnabled && m_enabled && m_trackedTouch == nullptr && isVisibleInTree();
}

bool Widget::activate() {
    if (!isActivatable()) {
        return false;
    }
    RefPtr<Widget> keep(this);
    fireTouchEvent(TouchEventType::BEGAN);
    fireTouchEvent(TouchEventType::ENDED);
    fireClick();
    return true;
}

void Widget::fireTouchEvent(TouchEventType type) {
    if (m_touchCallback) {
        // The callback may drop the last other reference (e.g. by replacing the scene).
        RefPtr<Widget> keep(this);
        TouchCallback callback = m_touchCallback;
        callback(this, type);
    }
}

void Widget::fireClick() {
    if (m_clickCallback) {
        RefPtr<Widget> keep(this);
        ClickCallback callback = m_clickCallback;
        callback(this);
    }
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    Vec2 location = touch->getLocation();
    // One finger at a time: a second finger on a pressed widget is not claimed.
    if (m_trackedTouch != nullptr || !m_touchEnabled || !m_enabled || !isVisibleInTree() ||
        !hitTest(location) || isClippedOut(location)) {
        return false;
    }
    RefPtr<Widget> keep(this);
    m_trackedTouch = touch;
    m_trackingCancelled = false;
    m_touchBeganPosition = m_touchMovePosition = location;
    setHighlighted(true);
    propagateToAncestors(TouchEventType::BEGAN, touch);
    if (!m_trackingCancelled) {
        fireTouchEvent(TouchEventType::BEGAN);
    }
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    if (touch != m_trackedTouch) {
        return;
    }
    RefPtr<Widget> keep(this);
    m_touchMovePosition = touch->getLocation();
    if (!m_trackingCancelled) {
        setHighlighted(hitTest(m_touchMovePosition) && !isClippedOut(m_touchMovePosition));
    }
    propagateToAncestors(TouchEventType::MOVED, touch);
    if (!m_trackingCancelled) {
        fireTouchEvent(TouchEventType::MOVED);
    }
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    if (touch != m_trackedTouch) {
        return;
    }
    RefPtr<Widget> keep(this);
    m_touchEndPosition = touch->getLocation();
    m_trackedTouch = nullptr;
    bool inside = hitTest(m_touchEndPosition) && !isClippedOut(m_touchEndPosition);
    bool cancelled = m_trackingCancelled;
    setHighlighted(false);
    propagateToAncestors(TouchEventType::ENDED, touch);
    if (cancelled) {
        return;
    }
    if (inside && m_enabled) {
        fireTouchEvent(TouchEventType::ENDED);
        fireClick();
    } else {
        fireTouchEvent(TouchEventType::CANCELED);
    }
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    if (touch != m_trackedTouch) {
        return;
    }
    RefPtr<Widget> keep(this);
    m_trackedTouch = nullptr;
    bool cancelled = m_trackingCancelled;
    setHighlighted(false);
    propagateToAncestors(TouchEventType::CANCELED, touch);
    if (!cancelled) {
        fireTouchEvent(TouchEventType::CANCELED);
    }
}

void Widget::cancelTouchTracking() {
    if (!m_trackedTouch || m_trackingCancelled) {
        return;
    }
    RefPtr<Widget> keep(this);
    m_trackingCancelled = true;
    setHighlighted(false);
    fireTouchEvent(TouchEventType::CANCELED);
}

Widget* Widget::createCloneInstance() const {
    return Widget::create();
}

void Widget::copySpecialProperties(const Widget*) {}

Widget* Widget::clone() const {
    Widget* copy = createCloneInstance();
    if (copy == nullptr) {
        return nullptr;
    }
    copyNodeBasics(*copy, *this);
    copy->setLayoutRules(getLayoutRules());
    copy->m_enabled = m_enabled;
    copy->m_swallowTouches = m_swallowTouches;
    copy->m_touchCallback = m_touchCallback;
    copy->m_clickCallback = m_clickCallback;
    copy->copySpecialProperties(this);
    copy->setTouchEnabled(m_touchEnabled);
    for (Node* child : getChildren()) {
        if (Node* c = cloneNode(child)) {
            copy->addChild(c, child->getLocalZOrder());
        }
    }
    // Kinds that size themselves from their content restore the model's size last.
    copy->setContentSize(getContentSize());
    return copy;
}

} // namespace engine
