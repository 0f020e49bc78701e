// A layer filled with one colour. Its opacity is the colour's alpha; its content size is the
// visible size unless given.
#pragma once

#include "engine/core/nodes/Layer.h"

namespace engine {

class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    bool init(const Color4B& color);
    bool init(const Color4B& color, float width, float height);

    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

protected:
    LayerColor() = default;
    ENGINE_ALLOW_CREATE;
};

} // namespace engine
