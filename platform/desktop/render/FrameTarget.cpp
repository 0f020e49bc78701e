// Off-screen frames of either renderer.
#include "platform/desktop/render/FrameTarget.h"

#include "engine/base/Log.h"
#include "platform/desktop/render/GlesOffscreenTarget.h"
#include "platform/desktop/render/OffscreenTarget.h"
#include "platform/desktop/render/PngWriter.h"

namespace desktop {

std::unique_ptr<FrameTarget> FrameTarget::create(int width, int height, RendererKind kind) {
    if (width <= 0 || height <= 0) {
        engine::logError("FrameTarget: bad size %dx%d", width, height);
        return nullptr;
    }
    if (kind == RendererKind::Gles) {
        std::string error;
        if (auto gles = GlesOffscreenTarget::create(width, height, &error)) {
            return gles;
        }
        engine::logWarning("desktop: no GLES frame (%s); drawing with the software renderer",
                           error.c_str());
    }
    return OffscreenTarget::create(width, height);
}

bool FrameTarget::savePng(const std::string& path) {
    return PngWriter::write(path, getWidth(), getHeight(), readPixels());
}

} // namespace desktop
