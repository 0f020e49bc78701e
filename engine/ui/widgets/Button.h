// A push button: normal, pressed and disabled pictures, an optional title, click and touch
// callbacks (see Widget for the event rules).
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/textures/SpriteFrame.h"
#include "engine/ui/widgets/Widget.h"

#include <optional>
#include <string>

namespace engine {

// Anchor (0.5, 0.5); touch-enabled. Without nine-slice insets the content size follows the
// normal picture when it is loaded (a size set later stretches the pictures); with insets the
// pictures are nine-sliced to the content size. Missing pressed or disabled pictures fall back
// to the normal one; a disabled button with no disabled picture draws the normal one grey.
class Button : public Widget {
public:
    Button();
    static Button* create();
    // Image references (docs/formats.md); empty strings leave that state unset.
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "");
    bool init() override;

    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled);
    void loadTextureNormal(SpriteFrame* frame);
    void loadTexturePressed(SpriteFrame* frame) { m_pressed = frame; }
    void loadTextureDisabled(SpriteFrame* frame) { m_disabled = frame; }
    SpriteFrame* getNormalFrame() const { return m_normal.get(); }
    SpriteFrame* getPressedFrame() const { return m_pressed.get(); }
    SpriteFrame* getDisabledFrame() const { return m_disabled.get(); }
    // The picture the current state shows.
    SpriteFrame* getCurrentFrame() const;

    void setScale9Enabled(bool enabled, const CapInsets& insets = {});
    bool isScale9Enabled() const { return m_scale9.has_value(); }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontName(const std::string& fontFile);
    void setTitleFontSize(float size);
    void setTitleColor(const Color3B& color);
    // Null until a title is set.
    Label* getTitleLabel() const { return m_title.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

protected:
    Widget* createCloneInstance() const override { return Button::create(); }
    void copySpecialProperties(const Widget* model) override;

private:
    Label& title();

    RefPtr<SpriteFrame> m_normal, m_pressed, m_disabled;
    std::optional<CapInsets> m_scale9;
    RefPtr<Label> m_title;
    QuadBatch m_quads;
};

} // namespace engine
