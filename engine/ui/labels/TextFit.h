// Text cut to a width with an ellipsis, for labels that must not run into their neighbours.
#pragma once

#include "engine/ui/labels/TextRasterizer.h"

#include <string>

namespace engine {

// `text` itself when the installed rasterizer measures it at most `maxWidth` points wide in
// `style`; else its longest start that fits with an ellipsis after it: "…" when the font has
// that character, else "...". Cuts fall between whole UTF-8 characters and drop the spaces
// before the ellipsis. "" when not even the ellipsis fits.
std::string fitTextToWidth(const std::string& text, const TextStyle& style, float maxWidth);

} // namespace engine
