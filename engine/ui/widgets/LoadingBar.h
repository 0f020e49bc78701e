// A progress bar: a picture revealed from one edge in proportion to a percent.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/textures/SpriteFrame.h"
#include "engine/ui/widgets/Widget.h"

#include <string>

namespace engine {

// Anchor (0.5, 0.5); content size = the picture's (a size set later stretches it). Percent is
// clamped to 0..100 (NaN counts as 0). LEFT fills from the left edge, RIGHT from the right.
class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    LoadingBar();
    static LoadingBar* create();
    static LoadingBar* create(const std::string& image, float percent = 100);

    void loadTexture(const std::string& image);
    void loadTexture(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    void setDirection(Direction direction) { m_direction = direction; }
    Direction getDirection() const { return m_direction; }
    void setPercent(float percent);
    float getPercent() const { return m_percent; }

    // The filled part, in node space.
    Rect getFilledRect() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

protected:
    Widget* createCloneInstance() const override { return LoadingBar::create(); }
    void copySpecialProperties(const Widget* model) override;

private:
    RefPtr<SpriteFrame> m_frame;
    Direction m_direction = Direction::LEFT;
    float m_percent = 100;
    QuadBatch m_quads;
};

} // namespace engine
