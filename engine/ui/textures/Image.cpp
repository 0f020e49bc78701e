// PNG/JPEG decoding through stb_image (the one translation unit that instantiates it).
#include "engine/ui/textures/Image.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <climits>
#include <optional>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// The bytes of the file `filename` names in the search paths, its full path in `path`; none when
// it is not found (logged) or cannot be read.
std::optional<std::vector<unsigned char>> readImageFile(const std::string& filename,
                                                        std::string& path) {
    path = FileUtils::getInstance()->fullPathForFilename(filename);
    if (path.empty()) {
        logError("Image: \"%s\" not found in the search paths", filename.c_str());
        return std::nullopt;
    }
    return FileUtils::getInstance()->getDataFromFile(path);
}

} // namespace

bool Image::initWithImageFile(const std::string& filename) {
    std::string path;
    const auto data = readImageFile(filename, path);
    return data && initWithImageData(data->data(), data->size(), path);
}

bool Image::readSize(const std::string& filename, int& width, int& height) {
    width = height = 0;
    std::string path;
    const auto data = readImageFile(filename, path);
    if (!data) {
        return false;
    }
    if (data->empty() || data->size() > static_cast<size_t>(INT_MAX)) {
        logError("Image: \"%s\" is empty or too large", path.c_str());
        return false;
    }
    int channels = 0;
    if (stbi_info_from_memory(data->data(), static_cast<int>(data->size()), &width, &height,
                              &channels) == 0 ||
        width <= 0 || height <= 0) {
        logError("Image: cannot read the size of \"%s\": %s", path.c_str(), stbi_failure_reason());
        width = height = 0;
        return false;
    }
    return true;
}

bool Image::initWithImageData(const unsigned char* data, size_t size, const std::string& what) {
    m_pixels.clear();
    m_width = m_height = 0;
    if (data == nullptr || size == 0) {
        logError("Image: \"%s\" is empty", what.c_str());
        return false;
    }
    if (size > static_cast<size_t>(INT_MAX)) {
        logError("Image: \"%s\" is too large", what.c_str());
        return false;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, STBI_rgb_alpha);
    if (pixels == nullptr) {
        logError("Image: cannot decode \"%s\": %s", what.c_str(), stbi_failure_reason());
        return false;
    }
    m_width = w;
    m_height = h;
    m_pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace engine
