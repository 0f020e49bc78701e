// A frame's design points in frame pixels, and its clip rectangles: what a renderer draws through.
#pragma once

#include "engine/core/render/Renderer.h"

#include <vector>

namespace engine {

class FramePixels {
public:
    // A rectangle of frame pixels (origin top left), x0 <= x1 and y0 <= y1.
    struct PixelRect {
        float x0, y0, x1, y1;
    };

    // Starts a frame: `frame` as given, or design space 1:1 over `width` x `height` pixels when it
    // has no view. The viewport is the only clip.
    void begin(const FrameInfo& frame, float width, float height);
    // Whether a frame has begun.
    bool begun() const { return !m_clips.empty(); }

    const FrameInfo& frame() const { return m_frame; }
    float x(float designX) const { return m_frame.viewport.origin.x + designX * m_frame.scaleX; }
    float y(float designY) const {
        return m_frame.viewport.origin.y + (m_frame.designSize.height - designY) * m_frame.scaleY;
    }

    // The clip in force (in a frame only).
    const PixelRect& clip() const { return m_clips.back(); }
    // Narrows the clip to `rectInDesign` within the current one; false outside a frame.
    bool pushClip(const Rect& rectInDesign);
    // Back to the clip before the last push; false when only the viewport is left.
    bool popClip();

private:
    FrameInfo m_frame;
    std::vector<PixelRect> m_clips; // the first is the viewport
};

} // namespace engine
