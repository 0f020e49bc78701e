// Scrolling item lists.
#include "engine/ui/widgets/ListView.h"

#include "engine/base/Log.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerMouse.h"
#include "engine/core/events/Touch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

ListView::ListView() = default;

ListView* ListView::create() {
    auto* l = new ListView();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool ListView::init() {
    if (!Layout::init()) {
        return false;
    }
    setClippingEnabled(true);
    setTouchEnabled(true);
    // The mouse wheel over the list scrolls it, a step of kWheelStep points per notch.
    EventListenerMouse* wheel = EventListenerMouse::create();
    wheel->onMouseScroll = [this](EventMouse* event) {
        const Vec2& at = event->getLocation();
        if (!isVisibleInTree() || !hitTest(at) || isClippedOut(at)) {
            return;
        }
        stopAutoScroll();
        setScrollOffset(getScrollOffset() - event->getScrollY() * kWheelStep);
        event->stopPropagation();
    };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(wheel, this);
    return true;
}

void ListView::setDirection(Direction direction) {
    m_direction = direction;
    if (direction == Direction::HORIZONTAL &&
        (m_gravity == Gravity::LEFT || m_gravity == Gravity::RIGHT ||
         m_gravity == Gravity::CENTER_HORIZONTAL)) {
        m_gravity = Gravity::CENTER_VERTICAL;
    } else if (direction == Direction::VERTICAL &&
               (m_gravity == Gravity::TOP || m_gravity == Gravity::BOTTOM ||
                m_gravity == Gravity::CENTER_VERTICAL)) {
        m_gravity = Gravity::CENTER_HORIZONTAL;
    }
    refreshView();
}

void ListView::setGravity(Gravity gravity) {
    m_gravity = gravity;
    refreshView();
}

void ListView::setItemsMargin(float margin) {
    m_margin = std::max(0.0f, margin);
    refreshView();
}

std::vector<Widget*> ListView::getItems() const {
    std::vector<Widget*> items;
    for (Node* child : getChildren()) {
        if (auto* w = dynamic_cast<Widget*>(child)) {
            items.push_back(w);
        }
    }
    return items;
}

Widget* ListView::getItem(size_t index) const {
    auto items = getItems();
    return index < items.size() ? items[index] : nullptr;
}

long ListView::getIndex(const Widget* item) const {
    auto items = getItems();
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<long>(it - items.begin());
}

void ListView::pushBackDefaultItem() {
    insertDefaultItem(getItems().size());
}

void ListView::insertDefaultItem(size_t index) {
    if (!m_model) {
        logError("ListView \"%s\": no item template to copy", getName().c_str());
        return;
    }
    insertCustomItem(m_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) {
    insertCustomItem(item, getItems().size());
}

void ListView::insertCustomItem(Widget* item, size_t index) {
    if (item == nullptr) {
        return;
    }
    // Items keep their order in the children: rebuild the tail behind the insertion point.
    auto items = getItems();
    index = std::min(index, items.size());
    std::vector<RefPtr<Widget>> tail(items.begin() + static_cast<long>(index), items.end());
    for (auto& w : tail) {
        Layout::removeChild(w.get(), false);
    }
    Layout::addChild(item, item->getLocalZOrder());
    for (auto& w : tail) {
        Layout::addChild(w.get(), w->getLocalZOrder());
    }
    refreshView();
}

void ListView::removeItem(size_t index) {
    if (Widget* item = getItem(index)) {
        removeChild(item, true);
    }
}

void ListView::removeLastItem() {
    auto items = getItems();
    if (!items.empty()) {
        removeChild(items.back(), true);
    }
}

void ListView::removeAllItems() {
    for (Widget* item : getItems()) {
        Layout::removeChild(item, true);
    }
    m_offset = 0;
    refreshView();
}

float ListView::viewLength() const {
    const Size& s = getContentSize();
    return m_direction == Direction::VERTICAL ? s.height : s.width;
}

float ListView::itemLength(const Node* item) const {
    const Size& s = item->getContentSize();
    return m_direction == Direction::VERTICAL ? s.height * std::fabs(item->getScaleY())
                                              : s.width * std::fabs(item->getScaleX());
}

float ListView::itemStart(size_t index) const {
    auto items = getItems();
    float start = 0;
    for (size_t i = 0; i < index && i < items.size(); ++i) {
        start += itemLength(items[i]) + m_margin;
    }
    return start;
}

float ListView::getContentLength() const {
    auto items = getItems();
    if (items.empty()) {
        return 0;
    }
    float total = 0;
    for (Widget* w : items) {
        total += itemLength(w);
    }
    return total + m_margin * static_cast<float>(items.size() - 1);
}

float ListView::getMaxScrollOffset() const {
    return std::max(0.0f, getContentLength() - viewLength());
}

void ListView::setScrollOffset(float offset) {
    m_offset = std::clamp(offset, 0.0f, getMaxScrollOffset());
    refreshView();
}

Size ListView::getInnerContainerSize() const {
    const Size& s = getContentSize();
    float length = std::max(getContentLength(), viewLength());
    return m_direction == Direction::VERTICAL ? Size(s.width, length) : Size(length, s.height);
}

Vec2 ListView::getInnerContainerPosition() const {
    Size inner = getInnerContainerSize();
    if (m_direction == Direction::VERTICAL) {
        return Vec2(0, getContentSize().height - inner.height + m_offset);
    }
    return Vec2(-m_offset, 0);
}

void ListView::refreshView() {
    m_offset = std::clamp(m_offset, 0.0f, getMaxScrollOffset());
    const Size& view = getContentSize();
    float start = 0;
    for (Widget* item : getItems()) {
        const Size& s = item->getContentSize();
        float w = s.width * std::fabs(item->getScaleX());
        float h = s.height * std::fabs(item->getScaleY());
        float left = 0;
        float bottom = 0;
        if (m_direction == Direction::VERTICAL) {
            bottom = view.height - start + m_offset - h;
            if (m_gravity == Gravity::RIGHT) {
                left = view.width - w;
            } else if (m_gravity != Gravity::LEFT) {
                left = (view.width - w) * 0.5f;
            }
            start += h + m_margin;
        } else {
            left = start - m_offset;
            if (m_gravity == Gravity::TOP) {
                bottom = view.height - h;
            } else if (m_gravity != Gravity::BOTTOM) {
                bottom = (view.height - h) * 0.5f;
            }
            start += w + m_margin;
        }
        const Vec2& a = item->getAnchorPoint();
        Vec2 position(left + a.x * w, bottom + a.y * h);
        if (!(item->getPosition() == position)) {
            item->setPosition(position);
        }
    }
}

Widget* ListView::getCenterItemInCurrentView() const {
    auto items = getItems();
    if (items.empty()) {
        return nullptr;
    }
    float centre = m_offset + viewLength() * 0.5f;
    Widget* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    float start = 0;
    for (Widget* item : items) {
        float length = itemLength(item);
        if (centre >= start && centre <= start + length) {
            return item;
        }
        float distance = std::fabs(start + length * 0.5f - centre);
        if (distance < best) {
            best = distance;
            nearest = item;
        }
        start += length + m_margin;
    }
    return nearest;
}

void ListView::scrollToItem(size_t index, const Vec2& positionInView, const Vec2& itemAnchor,
                            float seconds) {
    Widget* item = getItem(index);
    if (item == nullptr) {
        logError("ListView \"%s\": no item %zu to scroll to", getName().c_str(), index);
        return;
    }
    // Distances along the scroll direction: from the content start and from the view start.
    bool vertical = m_direction == Direction::VERTICAL;
    float itemPoint =
        itemStart(index) + itemLength(item) * (vertical ? 1.0f - itemAnchor.y : itemAnchor.x);
    float viewPoint = viewLength() * (vertical ? 1.0f - positionInView.y : positionInView.x);
    float target = std::clamp(itemPoint - viewPoint, 0.0f, getMaxScrollOffset());
    if (seconds < 0) {
        seconds = m_scrollTime;
    }
    if (!(seconds > 0)) {
        stopAutoScroll();
        setScrollOffset(target);
        return;
    }
    m_autoScrolling = true;
    m_scrollFrom = m_offset;
    m_scrollTo = target;
    m_scrollElapsed = 0;
    m_scrollDuration = seconds;
    scheduleUpdate();
}

void ListView::stopAutoScroll() {
    if (m_autoScrolling) {
        m_autoScrolling = false;
        unscheduleUpdate();
    }
}

void ListView::update(float dt) {
    if (!m_autoScrolling) {
        unscheduleUpdate();
        return;
    }
    m_scrollElapsed += dt;
    float t = std::min(1.0f, m_scrollElapsed / m_scrollDuration);
    float progress = std::sin(t * 1.57079632679f);
    if (t >= 1.0f) {
        progress = 1.0f;
    }
    setScrollOffset(m_scrollFrom + (m_scrollTo - m_scrollFrom) * progress);
    if (t >= 1.0f) {
        stopAutoScroll();
    }
}

void ListView::setContentSize(const Size& size) {
    Layout::setContentSize(size);
    refreshView();
}

void ListView::addChild(Node* child) {
    Layout::addChild(child);
    refreshView();
}

void ListView::addChild(Node* child, int localZOrder) {
    Layout::addChild(child, localZOrder);
    refreshView();
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
    Layout::addChild(child, localZOrder, tag);
    refreshView();
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    Layout::addChild(child, localZOrder, name);
    refreshView();
}

void ListView::removeChild(Node* child, bool cleanup) {
    Layout::removeChild(child, cleanup);
    refreshView();
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    Layout::removeAllChildrenWithCleanup(cleanup);
    m_offset = 0;
    refreshView();
}

void ListView::visit(Renderer& renderer, const AffineTransform& parentToDesign,
                     uint8_t parentOpacity) {
    if (isVisible()) {
        refreshView();
    }
    Layout::visit(renderer, parentToDesign, parentOpacity);
}

void ListView::copySpecialProperties(const Widget* model) {
    Layout::copySpecialProperties(model);
    if (const auto* l = dynamic_cast<const ListView*>(model)) {
        m_direction = l->m_direction;
        m_gravity = l->m_gravity;
        m_margin = l->m_margin;
        m_scrollTime = l->m_scrollTime;
        m_model = l->m_model;
        m_offset = l->m_offset;
    }
}

void ListView::handleDrag(TouchEventType type, Widget* sender, Touch* touch) {
    switch (type) {
    case TouchEventType::BEGAN:
        if (m_dragTouch == nullptr) {
            m_dragTouch = touch;
            m_dragging = false;
            m_dragStart = convertToNodeSpace(touch->getLocation());
            m_dragStartOffset = m_offset;
        }
        break;
    case TouchEventType::MOVED: {
        if (touch != m_dragTouch) {
            break;
        }
        Vec2 p = convertToNodeSpace(touch->getLocation());
        float delta =
            m_direction == Direction::VERTICAL ? p.y - m_dragStart.y : m_dragStart.x - p.x;
        if (!m_dragging && std::fabs(delta) > DRAG_THRESHOLD) {
            m_dragging = true;
            stopAutoScroll();
            if (sender != this) {
                sender->cancelTouchTracking();
            }
        }
        if (m_dragging) {
            setScrollOffset(m_dragStartOffset + delta);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        if (touch == m_dragTouch) {
            m_dragTouch = nullptr;
            m_dragging = false;
        }
        break;
    }
}

void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    handleDrag(type, sender, touch);
}

bool ListView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event)) {
        return false;
    }
    handleDrag(TouchEventType::BEGAN, this, touch);
    return true;
}

void ListView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    handleDrag(TouchEventType::MOVED, this, touch);
}

void ListView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    handleDrag(TouchEventType::ENDED, this, touch);
}

void ListView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    handleDrag(TouchEventType::CANCELED, this, touch);
}

} // namespace engine
