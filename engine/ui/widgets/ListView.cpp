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

const std::vector<Widget*>& ListView::items() const {
    if (!m_itemsValid) {
        m_items.clear();
        for (Node* child : getChildren()) {
            if (auto* w = dynamic_cast<Widget*>(child)) {
                m_items.push_back(w);
            }
        }
        m_itemsValid = true;
        m_measured = false;
    }
    return m_items;
}

std::vector<Widget*> ListView::getItems() const {
    return items();
}

size_t ListView::getItemCount() const {
    return items().size();
}

Widget* ListView::getItem(size_t index) const {
    const auto& list = items();
    return index < list.size() ? list[index] : nullptr;
}

long ListView::getIndex(const Widget* item) const {
    const auto& list = items();
    auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : static_cast<long>(it - list.begin());
}

void ListView::itemsChanged() {
    m_itemsValid = false;
    refreshView();
}

void ListView::childAdded(Node* child) {
    if (child == nullptr || child->getParent() != this) {
        return;
    }
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget == nullptr) {
        return; // not an item: the layout stays
    }
    if (m_itemsValid && !m_items.empty() && m_items.back() == widget) {
        return; // told already (the addChild overloads call each other)
    }
    // An item that lands behind every child is appended: only it needs placing.
    if (m_itemsValid && getChildren().back() == child) {
        m_items.push_back(widget);
        layoutFrom(m_items.size() - 1);
        return;
    }
    itemsChanged();
}

void ListView::childRemoved(Node* child) {
    if (!m_itemsValid) {
        refreshView();
        return;
    }
    auto it = std::find(m_items.rbegin(), m_items.rend(), child);
    if (it == m_items.rend()) {
        return; // not an item
    }
    const auto index = static_cast<size_t>(m_items.rend() - it - 1);
    m_items.erase(m_items.begin() + static_cast<long>(index));
    layoutFrom(index);
}

void ListView::pushBackDefaultItem() {
    insertDefaultItem(getItemCount());
}

void ListView::insertDefaultItem(size_t index) {
    if (!m_model) {
        logError("ListView \"%s\": no item template to copy", getName().c_str());
        return;
    }
    insertCustomItem(m_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) {
    insertCustomItem(item, getItemCount());
}

void ListView::insertCustomItem(Widget* item, size_t index) {
    if (item == nullptr) {
        return;
    }
    const size_t count = getItemCount();
    if (index >= count) {
        Layout::addChild(item, item->getLocalZOrder());
        childAdded(item);
        return;
    }
    // Items keep their order in the children: rebuild the tail behind the insertion point.
    std::vector<RefPtr<Widget>> tail(m_items.begin() + static_cast<long>(index), m_items.end());
    for (auto& w : tail) {
        Layout::removeChild(w.get(), false);
    }
    Layout::addChild(item, item->getLocalZOrder());
    for (auto& w : tail) {
        Layout::addChild(w.get(), w->getLocalZOrder());
    }
    itemsChanged();
}

void ListView::removeItem(size_t index) {
    if (Widget* item = getItem(index)) {
        removeChild(item, true);
    }
}

void ListView::removeLastItem() {
    const auto& list = items();
    if (!list.empty()) {
        removeChild(list.back(), true);
    }
}

void ListView::removeAllItems() {
    for (Widget* item : getItems()) {
        Layout::removeChild(item, true);
    }
    m_offset = 0;
    itemsChanged();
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

void ListView::measureFrom(size_t first) const {
    const auto& list = items();
    if (!m_measured || m_starts.size() < std::min(first, list.size())) {
        first = 0;
    }
    first = std::min(first, list.size());
    m_starts.resize(list.size());
    m_lengths.resize(list.size());
    float start = first == 0 ? 0.0f : m_starts[first - 1] + m_lengths[first - 1] + m_margin;
    for (size_t i = first; i < list.size(); ++i) {
        m_starts[i] = start;
        m_lengths[i] = itemLength(list[i]);
        start += m_lengths[i] + m_margin;
    }
    m_measured = true;
}

void ListView::ensureMeasured() const {
    if (!m_itemsValid || !m_measured) {
        measureFrom(0);
    }
}

float ListView::itemStart(size_t index) const {
    ensureMeasured();
    if (index < m_starts.size()) {
        return m_starts[index];
    }
    return m_starts.empty() ? 0.0f : getContentLength() + m_margin;
}

float ListView::getContentLength() const {
    ensureMeasured();
    return m_starts.empty() ? 0.0f : m_starts.back() + m_lengths.back();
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

void ListView::placeItem(size_t index) {
    Widget* item = m_items[index];
    const Size& view = getContentSize();
    const Size& s = item->getContentSize();
    const float w = s.width * std::fabs(item->getScaleX());
    const float h = s.height * std::fabs(item->getScaleY());
    const float start = m_starts[index];
    float left = 0;
    float bottom = 0;
    if (m_direction == Direction::VERTICAL) {
        bottom = view.height - start + m_offset - h;
        if (m_gravity == Gravity::RIGHT) {
            left = view.width - w;
        } else if (m_gravity != Gravity::LEFT) {
            left = (view.width - w) * 0.5f;
        }
    } else {
        left = start - m_offset;
        if (m_gravity == Gravity::TOP) {
            bottom = view.height - h;
        } else if (m_gravity != Gravity::BOTTOM) {
            bottom = (view.height - h) * 0.5f;
        }
    }
    const Vec2& a = item->getAnchorPoint();
    const Vec2 position(left + a.x * w, bottom + a.y * h);
    if (!(item->getPosition() == position)) {
        item->setPosition(position);
    }
}

void ListView::layoutFrom(size_t first) {
    const bool whole = !m_itemsValid || !m_measured;
    measureFrom(first);
    const float offset = std::clamp(m_offset, 0.0f, getMaxScrollOffset());
    if (whole || offset != m_offset) {
        first = 0;
    }
    m_offset = offset;
    for (size_t i = first; i < m_items.size(); ++i) {
        placeItem(i);
    }
}

void ListView::refreshView() {
    m_measured = false;
    layoutFrom(0);
}

Widget* ListView::getCenterItemInCurrentView() const {
    ensureMeasured();
    if (m_items.empty()) {
        return nullptr;
    }
    const float centre = m_offset + viewLength() * 0.5f;
    // The first item that does not end before the centre holds it, or it lies in the margin
    // before that item: then the nearer middle of it and the one before wins.
    const auto it = std::partition_point(m_starts.begin(), m_starts.end(), [&](const float& s) {
        const size_t i = static_cast<size_t>(&s - m_starts.data());
        return s + m_lengths[i] < centre;
    });
    size_t i = static_cast<size_t>(it - m_starts.begin());
    if (i == m_items.size()) {
        return m_items.back();
    }
    if (centre >= m_starts[i]) {
        return m_items[i];
    }
    if (i > 0) {
        const float before = std::fabs(m_starts[i - 1] + m_lengths[i - 1] * 0.5f - centre);
        const float after = std::fabs(m_starts[i] + m_lengths[i] * 0.5f - centre);
        if (before <= after) {
            return m_items[i - 1];
        }
    }
    return m_items[i];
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
    scrollToOffset(itemPoint - viewPoint, seconds < 0 ? m_scrollTime : seconds);
}

void ListView::scrollToOffset(float target, float seconds) {
    target = std::clamp(target, 0.0f, getMaxScrollOffset());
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

void ListView::scrollItemIntoView(size_t index, float seconds) {
    Widget* item = getItem(index);
    if (item == nullptr) {
        logError("ListView \"%s\": no item %zu to scroll to", getName().c_str(), index);
        return;
    }
    const float start = itemStart(index);
    const float end = start + itemLength(item);
    const float from = getTargetScrollOffset();
    const float view = viewLength();
    float to = from;
    if (start < from || end - start > view) {
        to = start;
    } else if (end > from + view) {
        to = end - view;
    }
    to = std::clamp(to, 0.0f, getMaxScrollOffset());
    if (to != from) {
        scrollToOffset(to, seconds);
    }
}

std::pair<long, long> ListView::getItemsInView() const {
    ensureMeasured();
    // Half a point of slack for the sums of float lengths.
    constexpr float kSlack = 0.5f;
    const float from = std::clamp(getTargetScrollOffset(), 0.0f, getMaxScrollOffset());
    const float to = from + viewLength();
    const auto first = std::lower_bound(m_starts.begin(), m_starts.end(), from - kSlack);
    if (first == m_starts.end()) {
        return {-1, -1};
    }
    long last = static_cast<long>(first - m_starts.begin()) - 1;
    for (auto i = static_cast<size_t>(first - m_starts.begin());
         i < m_starts.size() && m_starts[i] + m_lengths[i] <= to + kSlack; ++i) {
        last = static_cast<long>(i);
    }
    const long firstIndex = static_cast<long>(first - m_starts.begin());
    if (last < firstIndex) {
        return {-1, -1};
    }
    return {firstIndex, last};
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
    childAdded(child);
}

void ListView::addChild(Node* child, int localZOrder) {
    Layout::addChild(child, localZOrder);
    childAdded(child);
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
    Layout::addChild(child, localZOrder, tag);
    childAdded(child);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    Layout::addChild(child, localZOrder, name);
    childAdded(child);
}

void ListView::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->getParent() != this) {
        return;
    }
    RefPtr<Node> keep(child);
    Layout::removeChild(child, cleanup);
    childRemoved(child);
}

void ListView::childReordered(Node* child) {
    if (dynamic_cast<Widget*>(child) != nullptr) {
        itemsChanged(); // an item moved: the items are in the children's order
    }
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    Layout::removeAllChildrenWithCleanup(cleanup);
    m_offset = 0;
    itemsChanged();
}

namespace {
uint8_t multiplied(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}
} // namespace

void ListView::visit(Renderer& renderer, const AffineTransform& parentToDesign,
                     uint8_t parentOpacity) {
    if (!isVisible()) {
        return;
    }
    if (!m_itemsValid || !m_measured) {
        refreshView();
    }
    if (!isClippingEnabled()) {
        Layout::visit(renderer, parentToDesign, parentOpacity); // every item may show
        return;
    }
    // As Layout and Node visit, but items wholly outside the view are skipped: clipped, they
    // would draw nothing.
    const AffineTransform toDesign = getNodeToParentTransform().concat(parentToDesign);
    const Size& s = getContentSize();
    renderer.pushClip(toDesign.apply(Rect(0, 0, s.width, s.height)));
    const uint8_t opacity = multiplied(getOpacity(), parentOpacity);
    const uint8_t childOpacity = isCascadeOpacityEnabled() ? opacity : 255;
    const float viewStart = m_offset;
    const float viewEnd = m_offset + viewLength();
    // Children and items share one order: a cursor over the items tells which child is one.
    size_t item = 0;
    bool drawn = false;
    size_t first = m_items.size();
    size_t end = 0;
    for (Node* child : getChildren()) {
        if (!drawn && child->getLocalZOrder() >= 0) {
            draw(renderer, toDesign, opacity);
            drawn = true;
        }
        if (item < m_items.size() && m_items[item] == child) {
            const bool inView =
                m_starts[item] < viewEnd && m_starts[item] + m_lengths[item] > viewStart;
            ++item;
            if (!inView) {
                continue;
            }
            first = std::min(first, item - 1);
            end = item;
        }
        child->visit(renderer, toDesign, childOpacity);
    }
    if (!drawn) {
        draw(renderer, toDesign, opacity);
    }
    renderer.popClip();
    if (item != m_items.size()) {
        m_itemsValid = false; // an item moved among the children: relearn them next time
    }
    if (first >= end) {
        first = end = 0;
    }
    for (size_t i = m_drawnFirst; i < m_drawnEnd && i < m_items.size(); ++i) {
        if (i < first || i >= end) {
            m_items[i]->releaseDrawCaches();
        }
    }
    m_drawnFirst = first;
    m_drawnEnd = end;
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
