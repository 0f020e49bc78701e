// Text from outside (file names, tags, a host's lists) made safe to draw or print on one line.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// `text` as valid UTF-8 without control characters: tab, line feed, carriage return, vertical
// tab, form feed and the line and paragraph separators become a space; every other control
// character (C0, DEL, C1) and every byte that is not part of valid UTF-8 becomes U+FFFD.
// Everything else is kept as it is.
std::string printableText(std::string_view text);

} // namespace engine
