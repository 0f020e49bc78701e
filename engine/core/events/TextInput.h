// Typed text (UTF-8) as a custom event: the platform sends what the keyboard or an input method
// typed, a screen that takes text listens for kTextInputEvent and reads textInputOf().
#pragma once

#include <string>

namespace engine {

class EventCustom;
class EventDispatcher;

inline constexpr const char* kTextInputEvent = "text_input";

// Dispatches `text` as a kTextInputEvent. Like key events, nothing is delivered while the
// dispatcher is off, nor for empty text.
void dispatchTextInput(EventDispatcher& dispatcher, const std::string& text);

// The text of a kTextInputEvent; "" for any other event.
const std::string& textInputOf(const EventCustom* event);

} // namespace engine
