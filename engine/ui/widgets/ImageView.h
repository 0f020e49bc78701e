// A picture widget (optionally nine-sliced to its content size).
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/textures/SpriteFrame.h"
#include "engine/ui/widgets/Widget.h"

#include <optional>
#include <string>

namespace engine {

// Anchor (0.5, 0.5); not touch-enabled by default. Loading a picture sets the content size
// to it unless nine-slicing is on; a size set later stretches the picture.
class ImageView : public Widget {
public:
    ImageView();
    static ImageView* create();
    // An image reference (docs/formats.md); an unresolvable one leaves the view empty (logged).
    static ImageView* create(const std::string& image);

    void loadTexture(const std::string& image);
    void loadTexture(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    void setScale9Enabled(bool enabled, const CapInsets& insets = {});
    bool isScale9Enabled() const { return m_scale9.has_value(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

protected:
    Widget* createCloneInstance() const override { return ImageView::create(); }
    void copySpecialProperties(const Widget* model) override;

private:
    RefPtr<SpriteFrame> m_frame;
    std::optional<CapInsets> m_scale9;
    QuadBatch m_quads;
};

} // namespace engine
