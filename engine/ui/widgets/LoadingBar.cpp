// Progress bars.
#include "engine/ui/widgets/LoadingBar.h"

#include "engine/ui/textures/ImageReference.h"

#include <algorithm>
#include <cmath>

namespace engine {

LoadingBar::LoadingBar() = default;

LoadingBar* LoadingBar::create() {
    auto* b = new LoadingBar();
    if (!b->init()) {
        delete b;
        return nullptr;
    }
    b->autorelease();
    return b;
}

LoadingBar* LoadingBar::create(const std::string& image, float percent) {
    LoadingBar* b = create();
    if (b) {
        b->loadTexture(image);
        b->setPercent(percent);
    }
    return b;
}

void LoadingBar::loadTexture(const std::string& image) {
    loadTexture(resolveImageReference(image));
}

void LoadingBar::loadTexture(SpriteFrame* frame) {
    m_frame = frame;
    if (frame) {
        setContentSize(frame->getOriginalSize());
    }
}

void LoadingBar::setPercent(float percent) {
    m_percent = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

Rect LoadingBar::getFilledRect() const {
    const Size& s = getContentSize();
    float w = s.width * m_percent / 100.0f;
    float x = m_direction == Direction::LEFT ? 0.0f : s.width - w;
    return Rect(x, 0, w, s.height);
}

void LoadingBar::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    if (const auto* b = dynamic_cast<const LoadingBar*>(model)) {
        m_frame = b->m_frame;
        m_direction = b->m_direction;
        m_percent = b->m_percent;
    }
}

void LoadingBar::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                      uint8_t displayedOpacity) {
    if (!m_frame || m_percent <= 0) {
        return;
    }
    const Size& s = getContentSize();
    const Size& original = m_frame->getOriginalSize();
    float sx = original.width > 0 ? s.width / original.width : 1.0f;
    float sy = original.height > 0 ? s.height / original.height : 1.0f;
    Rect t = m_frame->getTrimmedRectInOriginal();
    Rect picture(t.origin.x * sx, t.origin.y * sy, t.size.width * sx, t.size.height * sy);
    Rect filled = getFilledRect();
    float x0 = std::max(picture.getMinX(), filled.getMinX());
    float x1 = std::min(picture.getMaxX(), filled.getMaxX());
    if (x1 <= x0 || picture.size.width <= 0) {
        return;
    }
    float fx0 = (x0 - picture.getMinX()) / picture.size.width;
    float fx1 = (x1 - picture.getMinX()) / picture.size.width;
    m_quads.clear();
    m_quads.addFrameQuad(*m_frame, Rect(x0, picture.origin.y, x1 - x0, picture.size.height), fx0, 0,
                         fx1, 1);
    DrawState state;
    state.tint = getDisplayedTint(displayedOpacity);
    m_quads.draw(renderer, m_frame->getTexture(), nodeToDesign, state);
}

} // namespace engine
