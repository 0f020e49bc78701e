// Push buttons.
#include "engine/ui/widgets/Button.h"

#include "engine/ui/textures/ImageReference.h"

namespace engine {

Button::Button() = default;

Button* Button::create() {
    auto* b = new Button();
    if (!b->init()) {
        delete b;
        return nullptr;
    }
    b->autorelease();
    return b;
}

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled) {
    Button* b = create();
    if (b) {
        b->loadTextures(normal, pressed, disabled);
    }
    return b;
}

bool Button::init() {
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    if (!normal.empty()) {
        loadTextureNormal(resolveImageReference(normal));
    }
    if (!pressed.empty()) {
        m_pressed = resolveImageReference(pressed);
    }
    if (!disabled.empty()) {
        m_disabled = resolveImageReference(disabled);
    }
}

void Button::loadTextureNormal(SpriteFrame* frame) {
    m_normal = frame;
    if (frame && !m_scale9) {
        setContentSize(frame->getOriginalSize());
    }
}

SpriteFrame* Button::getCurrentFrame() const {
    if (!isEnabled() && m_disabled) {
        return m_disabled.get();
    }
    if (isEnabled() && isHighlighted() && m_pressed) {
        return m_pressed.get();
    }
    return m_normal.get();
}

void Button::setScale9Enabled(bool enabled, const CapInsets& insets) {
    if (enabled) {
        m_scale9 = insets;
    } else {
        m_scale9.reset();
    }
}

Label& Button::title() {
    if (!m_title) {
        m_title = Label::create("", "", 20);
    }
    return *m_title;
}

void Button::setTitleText(const std::string& text) {
    title().setString(text);
}

std::string Button::getTitleText() const {
    return m_title ? m_title->getString() : std::string();
}

void Button::setTitleFontName(const std::string& fontFile) {
    title().setFontFile(fontFile);
}

void Button::setTitleFontSize(float size) {
    title().setFontSize(size);
}

void Button::setTitleColor(const Color3B& color) {
    title().setColor(color);
}

void Button::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    if (const auto* b = dynamic_cast<const Button*>(model)) {
        m_normal = b->m_normal;
        m_pressed = b->m_pressed;
        m_disabled = b->m_disabled;
        m_scale9 = b->m_scale9;
        if (b->m_title) {
            Label& t = title();
            t.setFontFile(b->m_title->getFontFile());
            t.setFontSize(b->m_title->getFontSize());
            t.setColor(b->m_title->getColor());
            t.setString(b->m_title->getString());
        }
    }
}

void Button::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                  uint8_t displayedOpacity) {
    const Size& s = getContentSize();
    SpriteFrame* frame = getCurrentFrame();
    if (frame) {
        m_quads.clear();
        if (m_scale9) {
            buildNineSlice(*frame, resolveCapInsets(*m_scale9, frame->getRect().size), s, m_quads);
        } else {
            const Size& original = frame->getOriginalSize();
            float sx = original.width > 0 ? s.width / original.width : 1.0f;
            float sy = original.height > 0 ? s.height / original.height : 1.0f;
            Rect t = frame->getTrimmedRectInOriginal();
            m_quads.addFrameQuad(
                *frame,
                Rect(t.origin.x * sx, t.origin.y * sy, t.size.width * sx, t.size.height * sy), 0, 0,
                1, 1);
        }
        DrawState state;
        state.tint = getDisplayedTint(displayedOpacity);
        state.grey = !isEnabled() && !m_disabled;
        m_quads.draw(renderer, frame->getTexture(), nodeToDesign, state);
    }
    if (m_title && !m_title->getString().empty()) {
        // The title is centred on the button; it is drawn with the button's colour and opacity.
        Vec2 anchor = m_title->getAnchorPointInPoints();
        AffineTransform at =
            AffineTransform::translation(s.width * 0.5f - anchor.x, s.height * 0.5f - anchor.y)
                .concat(nodeToDesign);
        m_title->draw(renderer, at, displayedOpacity);
    }
}

} // namespace engine
