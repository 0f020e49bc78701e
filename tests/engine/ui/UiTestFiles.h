// Temporary folders and generated image fixtures for the engine/ui tests.
#pragma once

#include "tests/support/TempDir.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ui_test {

using TempDir = testing_support::TempDir;

struct Rgba {
    uint8_t r, g, b, a;
};

// Encodes a w x h image whose pixel (x, y) (top-left origin) is pixel(x, y).
std::string encodePng(int w, int h, const std::function<Rgba(int, int)>& pixel);
std::string encodeJpeg(int w, int h, const std::function<Rgba(int, int)>& pixel);

} // namespace ui_test
