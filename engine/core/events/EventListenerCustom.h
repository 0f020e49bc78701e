// Hears custom events of one name, synchronously when they are dispatched.
#pragma once

#include "engine/core/events/EventCustom.h"
#include "engine/core/events/EventListener.h"

#include <functional>
#include <string>

namespace engine {

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       std::function<void(EventCustom*)> callback);
    bool checkAvailable() const override { return static_cast<bool>(m_callback); }
    void invoke(EventCustom* event) const;

protected:
    EventListenerCustom(const std::string& eventName, std::function<void(EventCustom*)> cb);

private:
    std::function<void(EventCustom*)> m_callback;
};

} // namespace engine
