// The transition curtain: two panels that close over the screen, hold, open again and take the
// curtain away, swallowing every touch for its 1.3 s life.
#pragma once

#include "engine/core/nodes/Layer.h"

// Made by the main scene and the play field at their set-up and added at z-order 100; it runs
// by itself and removes itself (with cleanup) 1.3 s after creation. The panels are nodes of its
// scene file, owned by its child tree. Main thread only.
class ChangerLayer : public engine::Layer {
public:
    // Autoreleased, or null when init fails.
    static ChangerLayer* create();
    bool init() override;

    // Closes the curtain (one panel height outward, then an eased 0.3 s move back to the scene-file
    // position) and calls quiteAtion 1.0 s later.
    void enterAtion();
    // Opens the curtain and removes it 0.3 s later.
    void quiteAtion();

    engine::Node* getUpPanel() const { return m_up; }
    engine::Node* getDownPanel() const { return m_down; }

protected:
    ChangerLayer() = default;
    ENGINE_ALLOW_CREATE;

private:
    engine::Node* m_up = nullptr;   // "up_1", owned by the child tree
    engine::Node* m_down = nullptr; // "down_1", owned by the child tree
};
