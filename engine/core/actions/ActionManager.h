// Runs actions on their target nodes, per target, pausable per target. Driven by the Scheduler
// (an update of system priority, before every other update). An action started during a step
// first steps on the next one; an action stopped during a step is not stepped again.
// Owns (retains) each action until it is done or stopped. Does not retain targets except
// while stepping them. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts `action` on `target`. An action runs on one target at a time; adding a running
    // action again is a programmer error (asserted, then ignored).
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // Steps every action of every unpaused target by dt seconds.
    void update(float dt);

private:
    struct Element;

    Element* findElement(const Node* target) const;
    Element* obtainElement(Node* target, bool paused);
    void detachAction(Element& element, std::size_t index);
    void purgeIfIdle();
    void purge();

    std::vector<std::unique_ptr<Element>> m_elements; // in order of first action
    std::unordered_map<const Node*, Element*> m_byTarget;
    std::vector<Action*> m_pendingRelease; // stopped during a step, released after it
    uint64_t m_serial = 0;
    bool m_updating = false;
    bool m_needsPurge = false;
};

} // namespace engine
