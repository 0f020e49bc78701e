// PNG output through stb_image_write.
#include "platform/desktop/render/PngWriter.h"

#include "engine/base/Log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace desktop {

bool PngWriter::write(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
        engine::log("PngWriter: %dx%d does not match %zu bytes of pixels", width, height,
                    rgba.size());
        return false;
    }
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
        engine::log("PngWriter: cannot write \"%s\"", path.c_str());
        return false;
    }
    return true;
}

} // namespace desktop
