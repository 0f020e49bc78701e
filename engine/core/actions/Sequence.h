// Runs actions one after another; its duration is the sum. Time left over when one part ends
// goes to the next within the same step, and duration-0 parts run as soon as they are reached.
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/memory/RefPtr.h"

#include <vector>

namespace engine {

class Sequence : public ActionInterval {
public:
    // Nulls are skipped; null when no action is left.
    template <class... Actions>
    static Sequence* create(Actions*... actions) {
        return createWithVector({static_cast<FiniteTimeAction*>(actions)...});
    }
    static Sequence* createWithVector(const std::vector<FiniteTimeAction*>& actions);
    bool init(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;
    ENGINE_ALLOW_CREATE;

private:
    std::vector<RefPtr<FiniteTimeAction>> m_actions;
    std::vector<double> m_starts; // start time of each part, seconds
    std::size_t m_current = 0;    // first part not yet finished
    bool m_currentStarted = false;
};

} // namespace engine
