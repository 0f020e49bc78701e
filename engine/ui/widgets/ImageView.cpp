// Picture widgets.
#include "engine/ui/widgets/ImageView.h"

#include "engine/ui/textures/ImageReference.h"

namespace engine {

ImageView::ImageView() = default;

ImageView* ImageView::create() {
    auto* v = new ImageView();
    if (!v->init()) {
        delete v;
        return nullptr;
    }
    v->autorelease();
    return v;
}

ImageView* ImageView::create(const std::string& image) {
    ImageView* v = create();
    if (v) {
        v->loadTexture(image);
    }
    return v;
}

void ImageView::loadTexture(const std::string& image) {
    loadTexture(resolveImageReference(image));
}

void ImageView::loadTexture(SpriteFrame* frame) {
    m_frame = frame;
    if (frame && !m_scale9) {
        setContentSize(frame->getOriginalSize());
    }
}

void ImageView::setScale9Enabled(bool enabled, const CapInsets& insets) {
    if (enabled) {
        m_scale9 = insets;
    } else {
        m_scale9.reset();
    }
}

void ImageView::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    if (const auto* v = dynamic_cast<const ImageView*>(model)) {
        m_frame = v->m_frame;
        m_scale9 = v->m_scale9;
    }
}

void ImageView::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                     uint8_t displayedOpacity) {
    if (!m_frame) {
        return;
    }
    const Size& s = getContentSize();
    m_quads.clear();
    if (m_scale9) {
        buildNineSlice(*m_frame, resolveCapInsets(*m_scale9, m_frame->getRect().size), s, m_quads);
    } else {
        const Size& original = m_frame->getOriginalSize();
        float sx = original.width > 0 ? s.width / original.width : 1.0f;
        float sy = original.height > 0 ? s.height / original.height : 1.0f;
        Rect t = m_frame->getTrimmedRectInOriginal();
        m_quads.addFrameQuad(
            *m_frame, Rect(t.origin.x * sx, t.origin.y * sy, t.size.width * sx, t.size.height * sy),
            0, 0, 1, 1);
    }
    DrawState state;
    state.tint = getDisplayedTint(displayedOpacity);
    m_quads.draw(renderer, m_frame->getTexture(), nodeToDesign, state);
}

} // namespace engine
