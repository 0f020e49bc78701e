// Layout-pass rules of a scene-file node (docs/formats.md, "The layout pass").
#pragma once

#include <optional>

namespace engine {

struct LayoutRules {
    // Percent (0..100) of the parent's content size, per axis; nullopt keeps the axis.
    std::optional<float> percentWidth, percentHeight;
    std::optional<float> percentX, percentY;
    // Points from the parent's edges to the node's bounding box.
    std::optional<float> marginLeft, marginRight, marginTop, marginBottom;

    bool empty() const {
        return !percentWidth && !percentHeight && !percentX && !percentY && !marginLeft &&
               !marginRight && !marginTop && !marginBottom;
    }
};

// Mixed into every node kind the scene-file loader makes, so the layout pass finds its rules.
class LayoutRulesHolder {
public:
    virtual ~LayoutRulesHolder() = default;
    void setLayoutRules(const LayoutRules& rules) { m_layoutRules = rules; }
    const LayoutRules& getLayoutRules() const { return m_layoutRules; }

private:
    LayoutRules m_layoutRules;
};

} // namespace engine
