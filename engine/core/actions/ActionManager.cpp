// Runs actions per target. Removal only marks while stepping; purge() compacts and releases.
#include "engine/core/actions/ActionManager.h"

#include "engine/base/Log.h"
#include "engine/core/actions/Action.h"
#include "engine/core/nodes/Node.h"

#include <algorithm>
#include <cassert>

namespace engine {

struct ActionManager::Element {
    Node* target = nullptr;
    std::vector<Action*> actions;  // retained; null = stopped during a step, compacted later
    std::vector<uint64_t> serials; // update during which each action was added
    bool paused = false;
    bool removed = false;
    std::size_t live = 0;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::findElement(const Node* target) const {
    auto it = m_byTarget.find(target);
    return it == m_byTarget.end() ? nullptr : it->second;
}

ActionManager::Element* ActionManager::obtainElement(Node* target, bool paused) {
    if (Element* e = findElement(target)) {
        return e;
    }
    auto element = std::make_unique<Element>();
    element->target = target;
    element->paused = paused;
    Element* raw = element.get();
    m_elements.push_back(std::move(element));
    m_byTarget.emplace(target, raw);
    return raw;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    assert(action != nullptr && target != nullptr && "addAction: null action or target");
    if (action == nullptr || target == nullptr) {
        return;
    }
    assert(action->getTarget() == nullptr &&
           "addAction: the action is already running; create another one");
    if (action->getTarget() != nullptr) {
        logError("ActionManager: an action that is already running was started again");
        return;
    }
    Element* e = obtainElement(target, paused);
    action->retain();
    e->actions.push_back(action);
    e->serials.push_back(m_serial);
    ++e->live;
    // Started now, stepped from the next update on.
    action->startWithTarget(target);
}

void ActionManager::detachAction(Element& e, std::size_t index) {
    Action* action = e.actions[index];
    if (action == nullptr) {
        return;
    }
    e.actions[index] = nullptr;
    --e.live;
    action->stop();
    // Released in purge(): its step may be on the stack, and its destructor may reach back here.
    m_pendingRelease.push_back(action);
    m_needsPurge = true;
    if (e.live == 0) {
        e.removed = true;
        m_byTarget.erase(e.target);
        m_needsPurge = true;
    }
}

void ActionManager::purgeIfIdle() {
    if (!m_updating && m_needsPurge) {
        purge();
    }
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    Element* e = findElement(action->getOriginalTarget());
    if (e == nullptr) {
        return;
    }
    auto it = std::find(e->actions.begin(), e->actions.end(), action);
    if (it != e->actions.end()) {
        detachAction(*e, static_cast<std::size_t>(it - e->actions.begin()));
    }
    purgeIfIdle();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = findElement(target);
    if (e == nullptr) {
        return;
    }
    // detachAction may drop the element from the map, but the object lives until purge().
    for (std::size_t i = 0; i < e->actions.size(); ++i) {
        detachAction(*e, i);
    }
    purgeIfIdle();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Element* e = findElement(target)) {
        for (std::size_t i = 0; i < e->actions.size(); ++i) {
            if (e->actions[i] != nullptr && e->actions[i]->getTag() == tag) {
                detachAction(*e, i);
                break;
            }
        }
    }
    purgeIfIdle();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* e = findElement(target);
    if (e == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] != nullptr && e->actions[i]->getTag() == tag) {
            detachAction(*e, i);
        }
    }
    purgeIfIdle();
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    targets.reserve(m_byTarget.size());
    for (const auto& element : m_elements) {
        if (!element->removed) {
            targets.push_back(element->target);
        }
    }
    for (Node* target : targets) {
        removeAllActionsFromTarget(target);
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (Element* e = findElement(target)) {
        for (Action* a : e->actions) {
            if (a != nullptr && a->getTag() == tag) {
                return a;
            }
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* e = findElement(target);
    return e ? e->live : 0;
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const auto& e : m_elements) {
        if (!e->removed) {
            n += e->live;
        }
    }
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* e = findElement(target)) {
        e->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = findElement(target)) {
        e->paused = false;
    }
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const Element* e = findElement(target);
    return e ? e->paused : false;
}

void ActionManager::update(float dt) {
    m_updating = true;
    ++m_serial;
    // Index loops: actions started during the update are appended and wait for the next one.
    const std::size_t elementCount = m_elements.size();
    for (std::size_t ei = 0; ei < elementCount; ++ei) {
        Element* e = m_elements[ei].get();
        if (e->removed || e->paused) {
            continue;
        }
        Node* target = e->target;
        target->retain(); // a callback may drop the last reference to it
        for (std::size_t i = 0; i < e->actions.size(); ++i) {
            Action* action = e->actions[i];
            if (action == nullptr || e->serials[i] == m_serial) {
                continue;
            }
            action->step(dt);
            // The step may have stopped it, paused the target or removed the element.
            if (e->actions[i] == action && action->isDone()) {
                detachAction(*e, i);
            }
            if (e->removed || e->paused) {
                break;
            }
        }
        target->release();
    }
    m_updating = false;
    if (m_needsPurge) {
        purge();
    }
}

void ActionManager::purge() {
    m_needsPurge = false;
    for (auto& e : m_elements) {
        if (e->removed) {
            continue;
        }
        std::size_t w = 0;
        for (std::size_t r = 0; r < e->actions.size(); ++r) {
            if (e->actions[r] != nullptr) {
                e->actions[w] = e->actions[r];
                e->serials[w] = e->serials[r];
                ++w;
            }
        }
        e->actions.resize(w);
        e->serials.resize(w);
    }
    std::erase_if(m_elements, [](const auto& e) { return e->removed; });
    // Released last: destructors may reach back into the manager.
    std::vector<Action*> pending;
    pending.swap(m_pendingRelease);
    for (Action* a : pending) {
        a->release();
    }
    if (m_pendingRelease.empty() && m_pendingRelease.capacity() < pending.capacity()) {
        pending.clear();
        m_pendingRelease.swap(pending);
    }
}

} // namespace engine
