// The base of every event passed to listeners. Events live for the duration of a dispatch.
#pragma once

namespace engine {

class Node;

class Event {
public:
    enum class Type { TOUCH, KEYBOARD, MOUSE, CUSTOM };

    virtual ~Event() = default;

    Type getType() const { return m_type; }
    // Ends the dispatch after the current listener.
    void stopPropagation() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }
    // The node of the listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return m_currentTarget; }

protected:
    explicit Event(Type type) : m_type(type) {}

private:
    friend class EventDispatcher;

    Type m_type;
    bool m_stopped = false;
    Node* m_currentTarget = nullptr;
};

} // namespace engine
