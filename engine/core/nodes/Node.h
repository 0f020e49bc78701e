// The scene-graph node: a transform, a look (opacity, colour, visibility) and ordered children.
// Ownership: a parent retains its children; the running scene is retained by the Director.
// A node's actions, schedules and listeners run only while it is in the running scene and not
// paused. Main thread only.
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/memory/Ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scheduler;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    // Set-up step run by the factory; overrides call Node::init() first.
    virtual bool init();
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- Children -------------------------------------------------------------------------
    // Children are kept ordered by local z-order, then by the order they were added.
    // Adding a child that already has a parent, or a node below itself, is a programmer error
    // (asserted, then refused with a log line).
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // With `cleanup` the child's actions, schedules and listeners (and its subtree's) stop.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);

    // First direct child with that tag or name, in child order; null when none.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T* getChildByName(const std::string& name) const {
        return dynamic_cast<T*>(getChildByName(name));
    }
    // Depth-first search of the whole subtree (this node excluded), in child order.
    Node* findDescendantByName(const std::string& name) const;
    const std::vector<Node*>& getChildren() const { return m_children; }
    // Changes whenever any node anywhere gains, loses or reorders a child (the EventDispatcher
    // keeps the draw order it found until then).
    static uint64_t getTreeRevision();
    std::size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return m_localZOrder; }

    // --- Identity -------------------------------------------------------------------------
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    // Not owned; for the game's own bookkeeping.
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }

    // --- Geometry (points, in the parent's space) -----------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    void getPosition(float* x, float* y) const;
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    // Normalised: (0,0) lower left of the content, (1,1) upper right.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return m_contentSize; }
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The X scale; use getScaleX/Y when they differ.
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // Degrees, positive = clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return m_rotation; }

    // The content rectangle (0,0,contentSize) transformed into the parent's space (bounds).
    Rect getBoundingBox() const;
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    // Through every ancestor to the root's space (design space for a node in a scene).
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // --- Look -----------------------------------------------------------------------------
    virtual void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // 0..255. The displayed opacity is this times the parent's displayed opacity / 255 while
    // cascading is on (the default).
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return m_opacity; }
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool enabled) { m_cascadeOpacity = enabled; }
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    // The displayed colour is this, times the parent's displayed colour when cascading colour
    // is on (off by default).
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return m_color; }
    Color3B getDisplayedColor() const;
    void setCascadeColorEnabled(bool enabled) { m_cascadeColor = enabled; }
    bool isCascadeColorEnabled() const { return m_cascadeColor; }

    // --- Lifecycle ------------------------------------------------------------------------
    // Called on the whole subtree when it joins the running scene (parent first) and leaves it
    // (children first). Overrides must call the base.
    virtual void onEnter();
    virtual void onExit();
    // Stops actions, schedules and listeners of the whole subtree.
    virtual void cleanup();
    bool isRunning() const { return m_running; }

    // --- Actions --------------------------------------------------------------------------
    // Runs `action` on this node (retained by the action manager until done or stopped).
    // It steps from the next frame on, with that frame's full time.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // --- Scheduling -----------------------------------------------------------------------
    using ScheduleCallback = std::function<void(float)>;
    // Calls update(dt) every frame; `priority` orders per-frame updates (lower first).
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Per-frame work of scheduleUpdate(); dt in seconds.
    virtual void update(float dt);
    // Calls `callback` every `interval` seconds (0 = every frame), the first call one interval
    // from now. Scheduling an existing key again only changes its interval.
    void schedule(ScheduleCallback callback, float interval, const std::string& key);
    // Every frame.
    void schedule(ScheduleCallback callback, const std::string& key);
    // `repeat` calls after the first (Scheduler::REPEAT_FOREVER for no end); the first call
    // after `delay` seconds.
    void schedule(ScheduleCallback callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    // Once, `delay` seconds from now.
    void scheduleOnce(ScheduleCallback callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Every callback and the per-frame update.
    void unscheduleAllCallbacks();

    // Pauses this node's actions, schedules and listeners (not its children's).
    void pause();
    void resume();
    // True when explicitly paused or not in the running scene: nothing of it runs.
    bool isPaused() const { return m_paused || !m_running; }
    bool isExplicitlyPaused() const { return m_paused; }

    // --- Drawing --------------------------------------------------------------------------
    // Visits the subtree in draw order: children with z < 0, this node, the other children.
    // Invisible nodes are skipped with their subtree.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToDesign,
                       uint8_t parentOpacity);
    // Draws this node alone; the base draws nothing.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                      uint8_t displayedOpacity);
    // Lets go of what the subtree keeps only to draw again quickly (a text label's texture); the
    // next draw makes it anew. The base passes it on to the children.
    virtual void releaseDrawCaches();

    // The engine services this node uses (the Director's).
    Scheduler& getScheduler() const;
    ActionManager& getActionManager() const;
    EventDispatcher& getEventDispatcher() const;

protected:
    Node();
    ENGINE_ALLOW_CREATE;
    // Called after `child` moved among the children by a change of its z order.
    virtual void childReordered(Node* child);
    // Copies position, anchor, size, scale, rotation, look, tag, name and z (not children);
    // for widgets that clone themselves.
    void copyNodeProperties(const Node& other);
    // Colour to draw with: displayed colour and opacity as a tint.
    Color4B getDisplayedTint(uint8_t displayedOpacity) const;

private:
    friend class EventDispatcher;

    void insertChild(Node* child, int localZOrder);
    void detachChild(std::size_t index, bool cleanup);
    void updatePausedState();
    void markTransformDirty() { m_transformDirty = true; }

    Node* m_parent = nullptr;
    std::vector<Node*> m_children; // retained, ordered by (z, arrival)
    int m_localZOrder = 0;
    uint64_t m_orderOfArrival = 0;
    int m_tag = INVALID_TAG;
    std::string m_name;
    void* m_userData = nullptr;

    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_rotation = 0.0f;
    mutable AffineTransform m_transform;
    mutable bool m_transformDirty = true;

    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color;
    bool m_cascadeOpacity = true;
    bool m_cascadeColor = false;

    bool m_running = false;
    bool m_paused = false;
    bool m_servicesPaused = true; // state last pushed to the scheduler and action manager
    bool m_usedScheduler = false;
    bool m_usedActions = false;
    int m_listenerCount = 0;   // kept by the EventDispatcher
    uint32_t m_eventOrder = 0; // draw order found by the EventDispatcher's last sort
    uint64_t m_eventOrderSerial = 0;
};

} // namespace engine
