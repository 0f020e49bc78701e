// Runs actions together; it lasts as long as its longest part. Each part ends at its own time.
#pragma once

#include "engine/core/actions/ActionInterval.h"
#include "engine/core/memory/RefPtr.h"

#include <vector>

namespace engine {

class Spawn : public ActionInterval {
public:
    // Nulls are skipped; null when no action is left.
    template <class... Actions>
    static Spawn* create(Actions*... actions) {
        return createWithVector({static_cast<FiniteTimeAction*>(actions)...});
    }
    static Spawn* createWithVector(const std::vector<FiniteTimeAction*>& actions);
    bool init(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;
    ENGINE_ALLOW_CREATE;

private:
    std::vector<RefPtr<FiniteTimeAction>> m_actions;
    std::vector<char> m_finished;
};

} // namespace engine
