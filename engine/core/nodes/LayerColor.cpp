// Colour layers.
#include "engine/core/nodes/LayerColor.h"

#include "engine/core/render/Renderer.h"

namespace engine {

LayerColor* LayerColor::create() {
    return createAndInit<LayerColor>();
}

LayerColor* LayerColor::create(const Color4B& color) {
    return createAndInit<LayerColor>(color);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return createAndInit<LayerColor>(color, width, height);
}

bool LayerColor::init() {
    return init(Color4B(0, 0, 0, 0));
}

bool LayerColor::init(const Color4B& color) {
    if (!Layer::init()) {
        return false;
    }
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

bool LayerColor::init(const Color4B& color, float width, float height) {
    if (!init(color)) {
        return false;
    }
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToDesign,
                      uint8_t displayedOpacity) {
    if (displayedOpacity == 0) {
        return;
    }
    const Size& size = getContentSize();
    renderer.fillRect(Rect(0.0f, 0.0f, size.width, size.height), nodeToDesign,
                      getDisplayedTint(displayedOpacity));
}

} // namespace engine
