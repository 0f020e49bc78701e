// Runs an action again and again, never done; leftover time of one round goes to the next.
// A duration-0 inner action runs once per step.
#pragma once

#include "engine/core/actions/Action.h"
#include "engine/core/actions/ActionInterval.h"
#include "engine/core/memory/RefPtr.h"

namespace engine {

class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    bool init(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return m_inner.get(); }

protected:
    RepeatForever() = default;
    ENGINE_ALLOW_CREATE;

private:
    RefPtr<ActionInterval> m_inner;
};

} // namespace engine
