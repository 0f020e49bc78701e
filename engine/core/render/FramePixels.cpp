// Design points to frame pixels, and the clip stack.
#include "engine/core/render/FramePixels.h"

#include <algorithm>

namespace engine {

void FramePixels::begin(const FrameInfo& frame, float width, float height) {
    m_frame = frame;
    if (m_frame.designSize.width <= 0 || m_frame.designSize.height <= 0) {
        m_frame.designSize = {width, height};
        m_frame.frameSize = m_frame.designSize;
        m_frame.viewport = {0, 0, width, height};
        m_frame.scaleX = m_frame.scaleY = 1.0f;
    }
    const Rect& vp = m_frame.viewport;
    m_clips.assign(1, PixelRect{vp.getMinX(), vp.getMinY(), vp.getMaxX(), vp.getMaxY()});
}

bool FramePixels::pushClip(const Rect& rectInDesign) {
    if (m_clips.empty()) {
        return false;
    }
    const PixelRect& top = m_clips.back();
    PixelRect r{x(rectInDesign.getMinX()), y(rectInDesign.getMaxY()), x(rectInDesign.getMaxX()),
                y(rectInDesign.getMinY())};
    r.x0 = std::max(r.x0, top.x0);
    r.y0 = std::max(r.y0, top.y0);
    r.x1 = std::max(r.x0, std::min(r.x1, top.x1));
    r.y1 = std::max(r.y0, std::min(r.y1, top.y1));
    m_clips.push_back(r);
    return true;
}

bool FramePixels::popClip() {
    if (m_clips.size() <= 1) {
        return false;
    }
    m_clips.pop_back();
    return true;
}

} // namespace engine
