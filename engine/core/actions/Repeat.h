// Runs an action a number of times; leftover time of one round goes to the next.
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/memory/RefPtr.h"

namespace engine {

class Repeat : public ActionInterval {
public:
    // Null when `action` is null or `times` is 0.
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    bool init(FiniteTimeAction* action, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Repeat() = default;
    ENGINE_ALLOW_CREATE;

private:
    RefPtr<FiniteTimeAction> m_inner;
    unsigned m_times = 1;
    unsigned m_round = 0;
};

} // namespace engine
