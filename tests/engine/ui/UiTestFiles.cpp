// Generated image fixtures for the engine/ui tests.
#include "UiTestFiles.h"

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace ui_test {

namespace {
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::vector<uint8_t> pixels(int w, int h, const std::function<Rgba(int, int)>& pixel) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgba c = pixel(x, y);
            size_t i = static_cast<size_t>((y * w + x) * 4);
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
            px[i + 3] = c.a;
        }
    }
    return px;
}
} // namespace

std::string encodePng(int w, int h, const std::function<Rgba(int, int)>& pixel) {
    std::string out;
    auto px = pixels(w, h, pixel);
    stbi_write_png_to_func(appendBytes, &out, w, h, 4, px.data(), w * 4);
    return out;
}

std::string encodeJpeg(int w, int h, const std::function<Rgba(int, int)>& pixel) {
    std::string out;
    auto px = pixels(w, h, pixel);
    stbi_write_jpg_to_func(appendBytes, &out, w, h, 4, px.data(), 95);
    return out;
}

} // namespace ui_test
