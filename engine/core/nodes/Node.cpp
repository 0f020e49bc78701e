// The scene-graph node.
#include "engine/core/nodes/Node.h"

#include "engine/base/Log.h"
#include "engine/core/actions/Action.h"
#include "engine/core/actions/ActionManager.h"
#include "engine/core/director/Director.h"
#include "engine/core/director/Scheduler.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/render/Renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace engine {

namespace {
uint64_t g_nextArrival = 1;
uint64_t g_treeRevision = 0;

uint8_t multiplyOpacity(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}
} // namespace

Node::Node() = default;

uint64_t Node::getTreeRevision() {
    return g_treeRevision;
}

Node* Node::create() {
    return createAndInit<Node>();
}

bool Node::init() {
    return true;
}

Node::~Node() {
    for (Node* child : m_children) {
        child->m_parent = nullptr;
        child->release();
    }
    m_children.clear();
    ++g_treeRevision;
    Director* director = Director::getInstance();
    if (m_usedActions) {
        director->getActionManager().removeAllActionsFromTarget(this);
    }
    if (m_usedScheduler) {
        director->getScheduler().unscheduleAllForTarget(this);
    }
    if (m_listenerCount > 0) {
        director->getEventDispatcher().removeEventListenersForTarget(this);
    }
}

Scheduler& Node::getScheduler() const {
    return Director::getInstance()->getScheduler();
}

ActionManager& Node::getActionManager() const {
    return Director::getInstance()->getActionManager();
}

EventDispatcher& Node::getEventDispatcher() const {
    return Director::getInstance()->getEventDispatcher();
}

// --- Children --------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    addChild(child, child ? child->m_localZOrder : 0);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child != nullptr && child->m_parent == nullptr) {
        child->m_tag = tag;
    }
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child != nullptr && child->m_parent == nullptr) {
        child->m_name = name;
    }
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder) {
    assert(child != nullptr && "addChild: the child is null");
    assert((child == nullptr || child->m_parent == nullptr) &&
           "addChild: the child already has a parent; remove it first");
    bool cycle = false;
    for (const Node* n = this; n != nullptr && child != nullptr; n = n->m_parent) {
        cycle = cycle || n == child;
    }
    assert(!cycle && "addChild: a node cannot be added below itself");
    if (child == nullptr || child->m_parent != nullptr || cycle) {
        logError("Node::addChild refused: %s", child == nullptr ? "null child"
                                               : cycle          ? "node added below itself"
                                                                : "child already has a parent");
        return;
    }
    child->retain();
    child->m_orderOfArrival = g_nextArrival++;
    insertChild(child, localZOrder);
    child->m_parent = this;
    if (m_running) {
        child->onEnter();
        assert(child->m_running && "an onEnter() override must call the base class's onEnter()");
    }
}

void Node::insertChild(Node* child, int localZOrder) {
    child->m_localZOrder = localZOrder;
    auto before = [](const Node* a, const Node* b) {
        return a->m_localZOrder != b->m_localZOrder ? a->m_localZOrder < b->m_localZOrder
                                                    : a->m_orderOfArrival < b->m_orderOfArrival;
    };
    auto it = std::upper_bound(m_children.begin(), m_children.end(), child, before);
    m_children.insert(it, child);
    ++g_treeRevision;
}

void Node::setLocalZOrder(int z) {
    if (z == m_localZOrder) {
        return;
    }
    if (m_parent == nullptr) {
        m_localZOrder = z;
        return;
    }
    auto& siblings = m_parent->m_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    m_parent->insertChild(this, z);
    m_parent->childReordered(this);
}

void Node::childReordered(Node*) {}

void Node::detachChild(std::size_t index, bool cleanupChild) {
    Node* child = m_children[index];
    // Exit and cleanup run while the child is still attached, as user code expects.
    if (m_running) {
        child->onExit();
    }
    if (cleanupChild) {
        child->cleanup();
    }
    // The callbacks above may have reordered the children: find it again if it moved.
    auto it = index < m_children.size() && m_children[index] == child
                  ? m_children.begin() + static_cast<std::ptrdiff_t>(index)
                  : std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) {
        m_children.erase(it);
        ++g_treeRevision;
        child->m_parent = nullptr;
        child->release();
    }
}

void Node::removeChild(Node* child, bool cleanupChild) {
    if (child == nullptr || child->m_parent != this) {
        return;
    }
    // From the end: children are mostly removed newest first (a list emptied from its end).
    auto it = std::find(m_children.rbegin(), m_children.rend(), child);
    if (it != m_children.rend()) {
        detachChild(static_cast<std::size_t>(m_children.rend() - it - 1), cleanupChild);
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanupChildren) {
    while (!m_children.empty()) {
        detachChild(m_children.size() - 1, cleanupChildren);
    }
}

void Node::removeChildByTag(int tag, bool cleanupChild) {
    removeChild(getChildByTag(tag), cleanupChild);
}

void Node::removeChildByName(const std::string& name, bool cleanupChild) {
    removeChild(getChildByName(name), cleanupChild);
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanupSelf) {
    if (m_parent != nullptr) {
        m_parent->removeChild(this, cleanupSelf);
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : m_children) {
        if (child->m_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : m_children) {
        if (child->m_name == name) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::findDescendantByName(const std::string& name) const {
    for (Node* child : m_children) {
        if (child->m_name == name) {
            return child;
        }
        if (Node* found = child->findDescendantByName(name)) {
            return found;
        }
    }
    return nullptr;
}

// --- Geometry --------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    m_position = position;
    markTransformDirty();
}

void Node::getPosition(float* x, float* y) const {
    if (x) {
        *x = m_position.x;
    }
    if (y) {
        *y = m_position.y;
    }
}

void Node::setAnchorPoint(const Vec2& anchor) {
    m_anchorPoint = anchor;
    markTransformDirty();
}

Vec2 Node::getAnchorPointInPoints() const {
    return {m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height};
}

void Node::setContentSize(const Size& size) {
    m_contentSize = size;
    markTransformDirty();
}

void Node::setScale(float scale) {
    m_scaleX = m_scaleY = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) {
    m_scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    m_scaleY = scaleY;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    m_rotation = degrees;
    markTransformDirty();
}

const AffineTransform& Node::getNodeToParentTransform() const {
    if (m_transformDirty) {
        // translate(position) * rotate * scale * translate(-anchor)
        float cs = 1.0f;
        float sn = 0.0f;
        if (m_rotation != 0.0f) {
            const float rad = m_rotation * std::numbers::pi_v<float> / 180.0f;
            cs = std::cos(rad);
            sn = std::sin(rad);
        }
        AffineTransform t;
        t.a = cs * m_scaleX;
        t.b = -sn * m_scaleX;
        t.c = sn * m_scaleY;
        t.d = cs * m_scaleY;
        const Vec2 anchor = getAnchorPointInPoints();
        t.tx = m_position.x - (t.a * anchor.x + t.c * anchor.y);
        t.ty = m_position.y - (t.b * anchor.x + t.d * anchor.y);
        m_transform = t;
        m_transformDirty = false;
    }
    return m_transform;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().invert();
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = m_parent; p != nullptr; p = p->m_parent) {
        t = t.concat(p->getNodeToParentTransform());
    }
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().invert();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(
        Rect(0.0f, 0.0f, m_contentSize.width, m_contentSize.height));
}

// --- Look ------------------------------------------------------------------------------------

void Node::setVisible(bool visible) {
    m_visible = visible;
}

void Node::setOpacity(uint8_t opacity) {
    m_opacity = opacity;
}

uint8_t Node::getDisplayedOpacity() const {
    if (m_parent != nullptr && m_parent->m_cascadeOpacity) {
        return multiplyOpacity(m_opacity, m_parent->getDisplayedOpacity());
    }
    return m_opacity;
}

void Node::setColor(const Color3B& color) {
    m_color = color;
}

Color3B Node::getDisplayedColor() const {
    if (m_parent != nullptr && m_parent->m_cascadeColor) {
        const Color3B p = m_parent->getDisplayedColor();
        return {multiplyOpacity(m_color.r, p.r), multiplyOpacity(m_color.g, p.g),
                multiplyOpacity(m_color.b, p.b)};
    }
    return m_color;
}

Color4B Node::getDisplayedTint(uint8_t displayedOpacity) const {
    return Color4B(getDisplayedColor(), displayedOpacity);
}

void Node::copyNodeProperties(const Node& o) {
    m_position = o.m_position;
    m_anchorPoint = o.m_anchorPoint;
    m_contentSize = o.m_contentSize;
    m_scaleX = o.m_scaleX;
    m_scaleY = o.m_scaleY;
    m_rotation = o.m_rotation;
    m_visible = o.m_visible;
    m_opacity = o.m_opacity;
    m_color = o.m_color;
    m_cascadeOpacity = o.m_cascadeOpacity;
    m_cascadeColor = o.m_cascadeColor;
    m_tag = o.m_tag;
    m_name = o.m_name;
    m_localZOrder = o.m_localZOrder;
    m_userData = o.m_userData;
    markTransformDirty();
}

// --- Lifecycle -------------------------------------------------------------------------------

void Node::onEnter() {
    m_running = true;
    updatePausedState();
    // Index loop: an onEnter may add or remove children.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Node* child = m_children[i];
        if (!child->m_running) {
            child->retain();
            child->onEnter();
            assert(child->m_running &&
                   "an onEnter() override must call the base class's onEnter()");
            child->release();
        }
    }
}

void Node::onExit() {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Node* child = m_children[i];
        if (child->m_running) {
            child->retain();
            child->onExit();
            assert(!child->m_running && "an onExit() override must call the base class's onExit()");
            child->release();
        }
    }
    m_running = false;
    updatePausedState();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    if (m_listenerCount > 0) {
        getEventDispatcher().removeEventListenersForTarget(this);
    }
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->cleanup();
    }
}

void Node::updatePausedState() {
    const bool paused = isPaused();
    if (paused == m_servicesPaused) {
        return;
    }
    m_servicesPaused = paused;
    if (m_usedScheduler) {
        if (paused) {
            getScheduler().pauseTarget(this);
        } else {
            getScheduler().resumeTarget(this);
        }
    }
    if (m_usedActions) {
        if (paused) {
            getActionManager().pauseTarget(this);
        } else {
            getActionManager().resumeTarget(this);
        }
    }
}

void Node::pause() {
    m_paused = true;
    updatePausedState();
}

void Node::resume() {
    m_paused = false;
    updatePausedState();
}

// --- Actions ---------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    assert(action != nullptr && "runAction: the action is null");
    if (action == nullptr) {
        return nullptr;
    }
    m_usedActions = true;
    getActionManager().addAction(action, this, isPaused());
    return action;
}

void Node::stopAllActions() {
    if (m_usedActions) {
        getActionManager().removeAllActionsFromTarget(this);
    }
}

void Node::stopAction(Action* action) {
    if (m_usedActions && action != nullptr && action->getOriginalTarget() == this) {
        getActionManager().removeAction(action);
    }
}

void Node::stopActionByTag(int tag) {
    if (m_usedActions) {
        getActionManager().removeActionByTag(tag, this);
    }
}

void Node::stopAllActionsByTag(int tag) {
    if (m_usedActions) {
        getActionManager().removeAllActionsByTag(tag, this);
    }
}

Action* Node::getActionByTag(int tag) const {
    return m_usedActions ? getActionManager().getActionByTag(tag, this) : nullptr;
}

std::size_t Node::getNumberOfRunningActions() const {
    return m_usedActions ? getActionManager().getNumberOfRunningActionsInTarget(this) : 0;
}

// --- Scheduling ------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    m_usedScheduler = true;
    getScheduler().scheduleUpdate(this, priority, isPaused(), [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    if (m_usedScheduler) {
        getScheduler().unscheduleUpdate(this);
    }
}

void Node::update(float) {}

void Node::schedule(ScheduleCallback callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(ScheduleCallback callback, const std::string& key) {
    schedule(std::move(callback), 0.0f, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(ScheduleCallback callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    m_usedScheduler = true;
    getScheduler().schedule(std::move(callback), this, interval, repeat, delay, isPaused(), key);
}

void Node::scheduleOnce(ScheduleCallback callback, float delay, const std::string& key) {
    schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (m_usedScheduler) {
        getScheduler().unschedule(key, this);
    }
}

bool Node::isScheduled(const std::string& key) const {
    return m_usedScheduler && getScheduler().isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    if (m_usedScheduler) {
        getScheduler().unscheduleAllForTarget(this);
    }
}

// --- Drawing ---------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToDesign, uint8_t parentOpacity) {
    if (!m_visible) {
        return;
    }
    const AffineTransform toDesign = getNodeToParentTransform().concat(parentToDesign);
    const uint8_t opacity = multiplyOpacity(m_opacity, parentOpacity);
    const uint8_t childOpacity = m_cascadeOpacity ? opacity : 255;
    std::size_t i = 0;
    const std::size_t count = m_children.size();
    for (; i < count && m_children[i]->m_localZOrder < 0; ++i) {
        m_children[i]->visit(renderer, toDesign, childOpacity);
    }
    draw(renderer, toDesign, opacity);
    for (; i < count; ++i) {
        m_children[i]->visit(renderer, toDesign, childOpacity);
    }
}

void Node::draw(Renderer&, const AffineTransform&, uint8_t) {}

void Node::releaseDrawCaches() {
    for (Node* child : m_children) {
        child->releaseDrawCaches();
    }
}

} // namespace engine
