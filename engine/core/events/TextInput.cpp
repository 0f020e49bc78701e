// Typed text carried by a custom event whose user data is the text, for the dispatch.
#include "engine/core/events/TextInput.h"

#include "engine/core/events/EventCustom.h"
#include "engine/core/events/EventDispatcher.h"

namespace engine {

void dispatchTextInput(EventDispatcher& dispatcher, const std::string& text) {
    if (!dispatcher.isEnabled() || text.empty()) {
        return;
    }
    std::string copy = text; // the listeners get a pointer to text that lives for the dispatch
    dispatcher.dispatchCustomEvent(kTextInputEvent, &copy);
}

const std::string& textInputOf(const EventCustom* event) {
    static const std::string none;
    if (event == nullptr || event->getEventName() != kTextInputEvent ||
        event->getUserData() == nullptr) {
        return none;
    }
    return *static_cast<const std::string*>(event->getUserData());
}

} // namespace engine
