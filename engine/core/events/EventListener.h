// The base of every listener. Registered with the EventDispatcher (which retains it) either
// with scene-graph priority (bound to a node: asked in draw order, top first; silent while
// the node is paused or not in the running scene) or with a fixed priority.
#pragma once

#include "engine/core/memory/Ref.h"

#include <string>

namespace engine {

class Node;

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD, MOUSE, CUSTOM };

    Type getType() const { return m_type; }
    // Which events it hears: a fixed id per type, or the event name for custom listeners.
    const std::string& getListenerID() const { return m_listenerID; }

    // A disabled listener stays registered but hears nothing.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isRegistered() const { return m_registered; }
    // The node of a scene-graph listener; null for fixed priority.
    Node* getSceneGraphNode() const { return m_node; }
    int getFixedPriority() const { return m_fixedPriority; }

    // Whether callbacks are set so that dispatching to it makes sense.
    virtual bool checkAvailable() const = 0;

protected:
    EventListener(Type type, std::string listenerID)
        : m_type(type), m_listenerID(std::move(listenerID)) {}

private:
    friend class EventDispatcher;

    Type m_type;
    std::string m_listenerID;
    bool m_enabled = true;
    bool m_registered = false;
    Node* m_node = nullptr;
    int m_fixedPriority = 0;
    unsigned long long m_arrival = 0;
};

} // namespace engine
