// An action that happens at once: its first step applies it and it is done.
#pragma once

#include "engine/core/actions/FiniteTimeAction.h"

namespace engine {

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }
    // Performs the action once per start; update(t) with any t performs it.
    void update(float t) override;

protected:
    ActionInstant() = default;
    // What the action does; called once per start.
    virtual void execute() = 0;

private:
    bool m_done = false;
};

} // namespace engine
