// The view: frame, design resolution and the fit between them.
#include "engine/core/director/View.h"

#include "engine/base/Log.h"
#include "engine/core/director/Director.h"
#include "engine/core/events/EventDispatcher.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
View::Factory& factorySlot() {
    static View::Factory factory;
    return factory;
}

GLContextAttrs& contextAttrs() {
    static GLContextAttrs attrs;
    return attrs;
}
} // namespace

void View::setFactory(Factory factory) {
    factorySlot() = std::move(factory);
}

View* View::createWithRect(const std::string& title, const Rect& rect, float zoom) {
    if (const Factory& factory = factorySlot()) {
        return factory(title, rect, zoom);
    }
    return create(title, Size(rect.size.width * zoom, rect.size.height * zoom));
}

View* View::create(const std::string& title, const Size& frameSize) {
    return createAndInit<View>(title, frameSize);
}

void View::setGLContextAttrs(const GLContextAttrs& attrs) {
    contextAttrs() = attrs;
}

GLContextAttrs View::getGLContextAttrs() {
    return contextAttrs();
}

bool View::init(const std::string& title, const Size& frameSize) {
    m_title = title;
    m_frameSize = frameSize;
    m_designSize = frameSize;
    updateFit();
    return true;
}

void View::setFrameSize(float width, float height) {
    m_frameSize = Size(width, height);
    updateFit();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!(width > 0.0f) || !(height > 0.0f)) {
        logError("View: design resolution %gx%g refused; it must be positive",
                 static_cast<double>(width), static_cast<double>(height));
        return;
    }
    m_designSize = Size(width, height);
    m_policy = policy;
    updateFit();
}

void View::updateFit() {
    const float dw = m_designSize.width;
    const float dh = m_designSize.height;
    const float fw = m_frameSize.width;
    const float fh = m_frameSize.height;
    if (!(dw > 0.0f) || !(dh > 0.0f) || !(fw > 0.0f) || !(fh > 0.0f)) {
        m_scaleX = m_scaleY = 1.0f;
        m_viewport = Rect(0.0f, 0.0f, std::max(dw, 0.0f), std::max(dh, 0.0f));
        return;
    }
    float sx = fw / dw;
    float sy = fh / dh;
    switch (m_policy) {
    case ResolutionPolicy::SHOW_ALL:
        sx = sy = std::min(sx, sy);
        break;
    case ResolutionPolicy::NO_BORDER:
        sx = sy = std::max(sx, sy);
        break;
    case ResolutionPolicy::EXACT_FIT:
        break;
    }
    m_scaleX = sx;
    m_scaleY = sy;
    const float vw = dw * sx;
    const float vh = dh * sy;
    m_viewport = Rect((fw - vw) * 0.5f, (fh - vh) * 0.5f, vw, vh);
}

Size View::getVisibleSize() const {
    if (m_policy == ResolutionPolicy::NO_BORDER && m_frameSize.width > 0.0f &&
        m_frameSize.height > 0.0f) {
        return {m_frameSize.width / m_scaleX, m_frameSize.height / m_scaleY};
    }
    return m_designSize;
}

Vec2 View::getVisibleOrigin() const {
    const Size visible = getVisibleSize();
    return {(m_designSize.width - visible.width) * 0.5f,
            (m_designSize.height - visible.height) * 0.5f};
}

Vec2 View::convertScreenToDesign(const Vec2& p) const {
    return {(p.x - m_viewport.origin.x) / m_scaleX,
            (m_viewport.origin.y + m_viewport.size.height - p.y) / m_scaleY};
}

Vec2 View::convertDesignToScreen(const Vec2& p) const {
    return {m_viewport.origin.x + p.x * m_scaleX,
            m_viewport.origin.y + m_viewport.size.height - p.y * m_scaleY};
}

template <class Handler>
void View::forwardTouches(std::span<const TouchPoint> screenPoints, Handler handler) {
    std::vector<TouchPoint> design;
    design.reserve(screenPoints.size());
    for (const TouchPoint& p : screenPoints) {
        const Vec2 d = convertScreenToDesign(Vec2(p.x, p.y));
        design.push_back({p.id, d.x, d.y, p.timeMs});
    }
    EventDispatcher& dispatcher = Director::getInstance()->getEventDispatcher();
    (dispatcher.*handler)(std::span<const TouchPoint>(design));
}

void View::handleTouchesBegan(std::span<const TouchPoint> screenPoints) {
    forwardTouches(screenPoints, &EventDispatcher::handleTouchesBegan);
}

void View::handleTouchesMoved(std::span<const TouchPoint> screenPoints) {
    forwardTouches(screenPoints, &EventDispatcher::handleTouchesMoved);
}

void View::handleTouchesEnded(std::span<const TouchPoint> screenPoints) {
    forwardTouches(screenPoints, &EventDispatcher::handleTouchesEnded);
}

void View::handleTouchesCancelled(std::span<const TouchPoint> screenPoints) {
    forwardTouches(screenPoints, &EventDispatcher::handleTouchesCancelled);
}

} // namespace engine
