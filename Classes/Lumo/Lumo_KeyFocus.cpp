// Keyboard navigation: the live focus, the nearest target in a direction, the highlight frame.
#include "Classes/Lumo/Lumo_KeyFocus.h"

#include "engine/core/events/EventDispatcher.h"
#include "engine/core/events/EventListenerKeyboard.h"
#include "engine/core/nodes/LayerColor.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/Widget.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace engine;
using Key = EventKeyboard::KeyCode;

namespace {

// Focuses on the stage, in the order they entered; the last is live.
std::vector<Lumo_KeyFocus*>& liveStack() {
    static std::vector<Lumo_KeyFocus*> stack;
    return stack;
}

constexpr float kEdge = 4.0f;      // frame line width, points
constexpr float kMargin = 4.0f;    // frame outside the target's box, points
constexpr float kRowScroll = 0.2f; // seconds to bring a focused row into view
const Color3B kFrameColour(255, 204, 64);
constexpr uint8_t kFillAlpha = 24;

// The node's content rectangle in design space.
Rect worldBox(const Node* node) {
    const Size& s = node->getContentSize();
    const Vec2 corners[4] = {node->convertToWorldSpace(Vec2(0, 0)),
                             node->convertToWorldSpace(Vec2(s.width, 0)),
                             node->convertToWorldSpace(Vec2(0, s.height)),
                             node->convertToWorldSpace(Vec2(s.width, s.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool isArrow(Key key) {
    return key == Key::KEY_UP_ARROW || key == Key::KEY_DOWN_ARROW || key == Key::KEY_LEFT_ARROW ||
           key == Key::KEY_RIGHT_ARROW;
}

bool isReturn(Key key) {
    return key == Key::KEY_ENTER || key == Key::KEY_KP_ENTER;
}

} // namespace

Lumo_KeyFocus* Lumo_KeyFocus::create() {
    return createAndInit<Lumo_KeyFocus>();
}

Lumo_KeyFocus::~Lumo_KeyFocus() {
    if (m_listener) {
        getEventDispatcher().removeEventListener(m_listener.get());
    }
}

bool Lumo_KeyFocus::isBackKey(Key key) {
    return key == Key::KEY_BACK || key == Key::KEY_BACKSPACE;
}

bool Lumo_KeyFocus::init() {
    if (!Node::init()) {
        return false;
    }
    m_frame = Node::create();
    addChild(m_frame);
    for (int i = 0; i < 5; ++i) {
        m_edges[i] = LayerColor::create(
            Color4B(kFrameColour.r, kFrameColour.g, kFrameColour.b, i == 4 ? kFillAlpha : 255), 1,
            1);
        m_frame->addChild(m_edges[i]);
    }
    m_frame->setVisible(false);
    m_listener = EventListenerKeyboard::create();
    m_listener->onKeyPressed = [this](Key key, Event* event) { onKey(key, true, event); };
    m_listener->onKeyReleased = [this](Key key, Event* event) { onKey(key, false, event); };
    getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), this);
    return true;
}

void Lumo_KeyFocus::onEnter() {
    Node::onEnter();
    liveStack().push_back(this);
    scheduleUpdate();
    placeFrame();
}

void Lumo_KeyFocus::onExit() {
    auto& stack = liveStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    m_pressed.clear();
    Node::onExit();
}

bool Lumo_KeyFocus::isLive() const {
    const auto& stack = liveStack();
    return !stack.empty() && stack.back() == this;
}

void Lumo_KeyFocus::update(float) {
    placeFrame();
}

void Lumo_KeyFocus::addTarget(Node* node, std::function<void()> activate) {
    if (node == nullptr) {
        return;
    }
    m_targets.push_back({RefPtr<Node>(node), std::move(activate)});
    if (!m_focused) {
        m_focused = node;
    }
}

void Lumo_KeyFocus::setList(ListView* list, const std::string& rowButtonName) {
    m_list = list;
    m_rowButton = rowButtonName;
    if (!m_focused) {
        const std::vector<Node*> all = targets();
        if (!all.empty()) {
            m_focused = all.front();
        }
    }
}

void Lumo_KeyFocus::addHotKey(Key key, std::function<void()> action) {
    m_hotKeys.emplace_back(key, std::move(action));
}

std::vector<Node*> Lumo_KeyFocus::targets() const {
    std::vector<Node*> out;
    for (const Target& t : m_targets) {
        out.push_back(t.node.get());
    }
    if (m_list) {
        for (Widget* item : m_list->getItems()) {
            if (Node* button = item->getChildByName(m_rowButton)) {
                out.push_back(button);
            }
        }
    }
    return out;
}

Node* Lumo_KeyFocus::getFocused() const {
    return m_focused.get();
}

long Lumo_KeyFocus::rowOf(const Node* node) const {
    if (!m_list || node == nullptr) {
        return -1;
    }
    const auto* item = dynamic_cast<const Widget*>(node->getParent());
    return item != nullptr && item->getParent() != nullptr ? m_list->getIndex(item) : -1;
}

bool Lumo_KeyFocus::usable(const Node* node) const {
    if (node == nullptr || !node->isRunning()) {
        return false;
    }
    for (const Node* n = node; n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    const auto* widget = dynamic_cast<const Widget*>(node);
    return widget == nullptr || widget->isEnabled();
}

Node* Lumo_KeyFocus::rowButton(long row) const {
    Widget* item = m_list && row >= 0 ? m_list->getItem(static_cast<size_t>(row)) : nullptr;
    return item != nullptr ? item->getChildByName(m_rowButton) : nullptr;
}

long Lumo_KeyFocus::rowCount() const {
    return m_list ? static_cast<long>(m_list->getItemCount()) : 0;
}

bool Lumo_KeyFocus::alongList(Direction direction) const {
    const bool vertical = !m_list || m_list->getDirection() == ListView::Direction::VERTICAL;
    return vertical ? direction == Direction::Up || direction == Direction::Down
                    : direction == Direction::Left || direction == Direction::Right;
}

void Lumo_KeyFocus::focus(Node* node) {
    const long row = rowOf(node);
    if (row < 0) {
        bool target = false;
        for (const Target& t : m_targets) {
            target = target || t.node.get() == node;
        }
        if (!target) {
            return;
        }
    } else if (rowButton(row) != node) {
        return; // a node of a row, not its button
    }
    m_focused = node;
    if (row >= 0) {
        m_list->scrollItemIntoView(static_cast<size_t>(row), kRowScroll);
    }
    placeFrame();
}

void Lumo_KeyFocus::move(Direction direction) {
    Node* from = m_focused.get();
    if (from == nullptr || !usable(from)) {
        for (Node* n : targets()) {
            if (usable(n)) {
                focus(n);
                return;
            }
        }
        return;
    }
    // Along the list, row by row, whatever the rows' places during a scroll.
    const long fromRow = rowOf(from);
    if (fromRow >= 0 && alongList(direction)) {
        const long step = direction == Direction::Down || direction == Direction::Right ? 1 : -1;
        for (long r = fromRow + step; r >= 0 && r < rowCount(); r += step) {
            if (Node* next = rowButton(r); usable(next)) {
                focus(next);
                return;
            }
        }
    }
    Vec2 dir;
    switch (direction) {
    case Direction::Up:
        dir = Vec2(0, 1);
        break;
    case Direction::Down:
        dir = Vec2(0, -1);
        break;
    case Direction::Left:
        dir = Vec2(-1, 0);
        break;
    case Direction::Right:
        dir = Vec2(1, 0);
        break;
    }
    // The buttons; and, from a button, the rows the list shows whole (a row out of view has no
    // place on the screen to be near to).
    std::vector<Node*> candidates;
    for (const Target& t : m_targets) {
        candidates.push_back(t.node.get());
    }
    if (fromRow < 0 && m_list) {
        const auto [first, last] = m_list->getItemsInView();
        for (long r = first; r >= 0 && r <= last; ++r) {
            if (Node* n = rowButton(r)) {
                candidates.push_back(n);
            }
        }
    }
    const Rect fromBox = worldBox(from);
    const Vec2 c(fromBox.getMidX(), fromBox.getMidY());
    Node* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Node* n : candidates) {
        if (n == from || !usable(n)) {
            continue;
        }
        const Rect box = worldBox(n);
        const Vec2 d(box.getMidX() - c.x, box.getMidY() - c.y);
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1.0f) {
            continue;
        }
        // Straight ahead beats off to the side: sideways distance counts double.
        const float side = std::fabs(d.x * dir.y - d.y * dir.x);
        const float score = along + 2.0f * side;
        if (score < bestScore) {
            bestScore = score;
            best = n;
        }
    }
    if (best != nullptr) {
        focus(best);
    }
}

void Lumo_KeyFocus::movePage(int direction) {
    const long count = rowCount();
    if (count == 0) {
        return;
    }
    const auto [first, last] = m_list->getItemsInView();
    const long page = first >= 0 ? std::max(1L, last - first + 1) : 1;
    const long row = rowOf(m_focused.get());
    long to = 0;
    if (row < 0) {
        to = direction > 0 ? (last >= 0 ? last : count - 1) : std::max(first, 0L);
    } else {
        to = std::clamp(row + (direction > 0 ? page : -page), 0L, count - 1);
    }
    if (Node* n = rowButton(to); usable(n)) {
        focus(n);
    }
}

void Lumo_KeyFocus::moveToListEnd(bool last) {
    const long count = rowCount();
    for (long i = 0; i < count; ++i) {
        if (Node* n = rowButton(last ? count - 1 - i : i); usable(n)) {
            focus(n);
            return;
        }
    }
}

bool Lumo_KeyFocus::isNavigationKey(Key key) {
    return isArrow(key) || key == Key::KEY_PG_UP || key == Key::KEY_PG_DOWN ||
           key == Key::KEY_HOME || key == Key::KEY_END;
}

bool Lumo_KeyFocus::navigate(Key key) {
    switch (key) {
    case Key::KEY_UP_ARROW:
        move(Direction::Up);
        return true;
    case Key::KEY_DOWN_ARROW:
        move(Direction::Down);
        return true;
    case Key::KEY_LEFT_ARROW:
        move(Direction::Left);
        return true;
    case Key::KEY_RIGHT_ARROW:
        move(Direction::Right);
        return true;
    case Key::KEY_PG_UP:
    case Key::KEY_PG_DOWN:
        if (!m_list) {
            return false;
        }
        movePage(key == Key::KEY_PG_DOWN ? 1 : -1);
        return true;
    case Key::KEY_HOME:
    case Key::KEY_END:
        if (!m_list) {
            return false;
        }
        moveToListEnd(key == Key::KEY_END);
        return true;
    default:
        return false;
    }
}

bool Lumo_KeyFocus::heldBack(Key key) const {
    if (!m_holdNavigation || !isNavigationKey(key)) {
        return false;
    }
    Node* focused = m_focused.get();
    if (focused == nullptr) {
        return true;
    }
    if (rowOf(focused) < 0) {
        return false;
    }
    // On a row: the moves through the list wait; sideways moves to the buttons do not.
    switch (key) {
    case Key::KEY_UP_ARROW:
        return alongList(Direction::Up);
    case Key::KEY_DOWN_ARROW:
        return alongList(Direction::Down);
    case Key::KEY_LEFT_ARROW:
        return alongList(Direction::Left);
    case Key::KEY_RIGHT_ARROW:
        return alongList(Direction::Right);
    default:
        return true;
    }
}

void Lumo_KeyFocus::setHoldNavigation(bool hold) {
    m_holdNavigation = hold;
    if (hold) {
        return;
    }
    RefPtr<Lumo_KeyFocus> keep(this);
    std::vector<Key> keys;
    keys.swap(m_heldKeys);
    for (Key key : keys) {
        navigate(key);
    }
}

bool Lumo_KeyFocus::activateFocused() {
    Node* node = m_focused.get();
    if (node == nullptr || !usable(node)) {
        return false;
    }
    RefPtr<Lumo_KeyFocus> keep(this);
    for (const Target& t : m_targets) {
        if (t.node.get() == node && t.activate) {
            std::function<void()> activate = t.activate;
            activate();
            return true;
        }
    }
    auto* widget = dynamic_cast<Widget*>(node);
    return widget != nullptr && widget->activate();
}

void Lumo_KeyFocus::onKey(Key key, bool pressed, Event* event) {
    if (!isLive()) {
        return;
    }
    RefPtr<Lumo_KeyFocus> keep(this);
    bool handled = false;
    if (pressed) {
        m_pressed.insert(key);
        if (heldBack(key)) {
            m_heldKeys.push_back(key);
            handled = true;
        } else if (isNavigationKey(key)) {
            handled = navigate(key);
        } else if (isReturn(key)) {
            handled = !targets().empty();
        } else if (isBackKey(key)) {
            handled = static_cast<bool>(m_onBack);
        }
        for (const auto& [hotKey, action] : m_hotKeys) {
            if (hotKey == key) {
                std::function<void()> run = action;
                event->stopPropagation();
                run();
                return;
            }
        }
    } else {
        const bool seen = m_pressed.erase(key) > 0;
        if (isArrow(key)) {
            handled = true;
        } else if (isNavigationKey(key)) {
            handled = static_cast<bool>(m_list);
        } else if (isReturn(key)) {
            handled = !targets().empty();
            if (seen) {
                event->stopPropagation();
                activateFocused();
                return;
            }
        } else if (isBackKey(key) && m_onBack) {
            handled = true;
            if (seen) {
                event->stopPropagation();
                std::function<void()> back = m_onBack;
                back();
                return;
            }
        }
        for (const auto& [hotKey, action] : m_hotKeys) {
            handled = handled || hotKey == key;
        }
    }
    if (handled || m_modal) {
        event->stopPropagation();
    }
}

void Lumo_KeyFocus::placeFrame() {
    Node* node = m_focused.get();
    if (node == nullptr || !isLive() || !usable(node)) {
        m_frame->setVisible(false);
        return;
    }
    Rect box = worldBox(node);
    if (rowOf(node) >= 0) {
        // A row is framed only where the list shows it.
        const Rect view = worldBox(m_list.get());
        const float minY = std::max(box.getMinY(), view.getMinY());
        const float maxY = std::min(box.getMaxY(), view.getMaxY());
        if (maxY <= minY) {
            m_frame->setVisible(false);
            return;
        }
        box = Rect(box.getMinX(), minY, box.size.width, maxY - minY);
    }
    const Vec2 lo = convertToNodeSpace(Vec2(box.getMinX() - kMargin, box.getMinY() - kMargin));
    const Vec2 hi = convertToNodeSpace(Vec2(box.getMaxX() + kMargin, box.getMaxY() + kMargin));
    const float w = hi.x - lo.x;
    const float h = hi.y - lo.y;
    const Rect parts[5] = {Rect(lo.x, lo.y, w, kEdge), Rect(lo.x, hi.y - kEdge, w, kEdge),
                           Rect(lo.x, lo.y, kEdge, h), Rect(hi.x - kEdge, lo.y, kEdge, h),
                           Rect(lo.x, lo.y, w, h)};
    for (int i = 0; i < 5; ++i) {
        m_edges[i]->setPosition(parts[i].origin);
        m_edges[i]->setContentSize(parts[i].size);
    }
    m_frame->setVisible(true);
}
