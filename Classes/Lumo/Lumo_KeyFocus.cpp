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

void Lumo_KeyFocus::focus(Node* node) {
    const std::vector<Node*> all = targets();
    if (std::find(all.begin(), all.end(), node) == all.end()) {
        return;
    }
    m_focused = node;
    const long row = rowOf(node);
    if (row >= 0) {
        // A row partly outside the list's view scrolls into it.
        const Rect view = worldBox(m_list.get());
        const Rect box = worldBox(node);
        if (box.getMinY() < view.getMinY() - 0.5f || box.getMaxY() > view.getMaxY() + 0.5f ||
            box.getMinX() < view.getMinX() - 0.5f || box.getMaxX() > view.getMaxX() + 0.5f) {
            m_list->scrollToItem(static_cast<size_t>(row), kRowScroll);
        }
    }
    placeFrame();
}

void Lumo_KeyFocus::move(Direction direction) {
    const std::vector<Node*> all = targets();
    Node* from = m_focused.get();
    if (from == nullptr || !usable(from)) {
        for (Node* n : all) {
            if (usable(n)) {
                focus(n);
                return;
            }
        }
        return;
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
    const Rect fromBox = worldBox(from);
    const Vec2 c(fromBox.getMidX(), fromBox.getMidY());
    Node* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Node* n : all) {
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
        if (isArrow(key)) {
            move(key == Key::KEY_UP_ARROW     ? Direction::Up
                 : key == Key::KEY_DOWN_ARROW ? Direction::Down
                 : key == Key::KEY_LEFT_ARROW ? Direction::Left
                                              : Direction::Right);
            handled = true;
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
