// The rendering context a platform is asked for: bits per colour channel, depth and stencil.
#pragma once

namespace engine {

struct GLContextAttrs {
    int red = 8;
    int green = 8;
    int blue = 8;
    int alpha = 8;
    int depth = 24;
    int stencil = 8;

    constexpr bool operator==(const GLContextAttrs&) const = default;
};

} // namespace engine
