// The base of easing actions: runs an inner action over the same duration with its progress
// reshaped by ease(t).
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/memory/RefPtr.h"

namespace engine {

class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return m_inner.get(); }
    // The reshaped progress for t in 0..1.
    virtual float ease(float t) const = 0;

protected:
    ActionEase() = default;
    bool initWithAction(ActionInterval* action);

private:
    RefPtr<ActionInterval> m_inner;
};

} // namespace engine
