// The surface the game is shown on: the frame (window or off-screen surface) in pixels, the
// design resolution in points and the policy that maps one onto the other.
// Screen pixels have their origin at the top left, y down; design points at the lower left,
// y up. The base class is headless; a platform subclasses it for a real window.
#pragma once

#include "engine/core/director/GLContextAttrs.h"
#include "engine/core/director/ResolutionPolicy.h"
#include "engine/core/math/Math.h"
#include "engine/core/memory/Ref.h"

#include <functional>
#include <span>
#include <string>

namespace engine {

struct TouchPoint;

class View : public Ref {
public:
    // Makes the view of `createWithRect`; a platform installs one that opens a window.
    using Factory = std::function<View*(const std::string& title, const Rect& rect, float zoom)>;
    // Null factory restores the default (a headless view).
    static void setFactory(Factory factory);
    // An autoreleased view whose frame is rect.size * zoom pixels; null when the factory fails.
    static View* createWithRect(const std::string& title, const Rect& rect, float zoom = 1.0f);
    // A headless view with a frame of `frameSize` pixels.
    static View* create(const std::string& title, const Size& frameSize);

    // What the application asks the platform for, before the view exists.
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    bool init(const std::string& title, const Size& frameSize);

    const std::string& getTitle() const { return m_title; }
    // Pixels. Changing it re-fits the design resolution.
    virtual void setFrameSize(float width, float height);
    Size getFrameSize() const { return m_frameSize; }
    // Points; a non-positive size is refused and logged.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }

    // The part of design space that is on screen (the whole design area under SHOW_ALL).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Pixels per design point.
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // Where design space lands in the frame, in pixels, origin top left.
    Rect getViewportRect() const { return m_viewport; }

    // A screen pixel (origin top left) to a design point (origin lower left). Points in the
    // letterbox borders map outside the design area.
    Vec2 convertScreenToDesign(const Vec2& screenPixel) const;
    Vec2 convertDesignToScreen(const Vec2& designPoint) const;

    // Input from the platform in screen pixels, converted and handed to the event dispatcher.
    void handleTouchesBegan(std::span<const TouchPoint> screenPoints);
    void handleTouchesMoved(std::span<const TouchPoint> screenPoints);
    void handleTouchesEnded(std::span<const TouchPoint> screenPoints);
    void handleTouchesCancelled(std::span<const TouchPoint> screenPoints);

    // Platform hooks; the headless view has no window to show or close.
    virtual bool isOpenGLReady() const { return true; }
    virtual void setFrameStatisticsVisible(bool visible) { m_statsVisible = visible; }
    bool isFrameStatisticsVisible() const { return m_statsVisible; }
    // Asks the platform to close the window and end the loop.
    virtual void end() { m_endRequested = true; }
    bool isEndRequested() const { return m_endRequested; }

protected:
    View() = default;
    ENGINE_ALLOW_CREATE;

private:
    void updateFit();
    template <class Handler>
    void forwardTouches(std::span<const TouchPoint> screenPoints, Handler handler);

    std::string m_title;
    Size m_frameSize;
    Size m_designSize;
    ResolutionPolicy m_policy = ResolutionPolicy::SHOW_ALL;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    Rect m_viewport;
    bool m_statsVisible = false;
    bool m_endRequested = false;
};

} // namespace engine
