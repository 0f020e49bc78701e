// The base of every action: something that changes a target node over time. Actions are
// driven by the ActionManager; an action runs on one target at a time.
#pragma once

#include "engine/core/memory/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Binds the action to `target` and resets its progress; called when it starts (again).
    virtual void startWithTarget(Node* target);
    // Unbinds the target. Composite actions check getTarget() after calling out, because a
    // callback may stop them.
    virtual void stop();
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // Applies progress t (0 = start, 1 = end; easing may overshoot).
    virtual void update(float t) = 0;
    virtual bool isDone() const = 0;

    Node* getTarget() const { return m_target; }
    // The node it was last started on, kept after stop().
    Node* getOriginalTarget() const { return m_originalTarget; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Action() = default;

private:
    Node* m_target = nullptr;
    Node* m_originalTarget = nullptr;
    int m_tag = INVALID_TAG;
};

} // namespace engine
