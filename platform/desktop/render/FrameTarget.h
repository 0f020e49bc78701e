// A frame in memory that a renderer draws into without any display: SDL's software renderer
// over a surface (OffscreenTarget), or the GPU renderer in a surfaceless EGL context
// (GlesOffscreenTarget). For screenshots, previews, benchmarks and tests.
#pragma once

#include "engine/core/math/Math.h"
#include "engine/core/render/Renderer.h"
#include "platform/desktop/render/RendererKind.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

class FrameTarget {
public:
    virtual ~FrameTarget() = default;

    // A target of `kind`; a GLES target that cannot be made (no EGL, no GLES 2) falls back to
    // the software one, with the reason logged. Null only when neither can be made.
    static std::unique_ptr<FrameTarget> create(int width, int height, RendererKind kind);

    virtual RendererKind kind() const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // The renderer to install in the Director (owned by this target). Call prepare() before
    // the frames it draws when another GL context may have been made current meanwhile.
    virtual engine::Renderer& renderer() = 0;
    virtual void prepare() {}
    // The frame's pixels as RGBA8, rows top to bottom.
    virtual std::vector<uint8_t> readPixels() = 0;
    bool savePng(const std::string& path);
};

} // namespace desktop
