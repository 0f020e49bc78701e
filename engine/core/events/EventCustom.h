// A named event with an optional pointer to data owned by the sender for the dispatch.
#pragma once

#include "engine/core/events/Event.h"

#include <string>

namespace engine {

class EventCustom : public Event {
public:
    explicit EventCustom(std::string eventName, void* userData = nullptr)
        : Event(Type::CUSTOM), m_name(std::move(eventName)), m_userData(userData) {}

    const std::string& getEventName() const { return m_name; }
    void* getUserData() const { return m_userData; }
    void setUserData(void* data) { m_userData = data; }

private:
    std::string m_name;
    void* m_userData;
};

} // namespace engine
