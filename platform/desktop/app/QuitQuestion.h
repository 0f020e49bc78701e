// The desktop's quit question ("KeyBackClick"): a dialog in the game's own style over the running
// scene, asking whether to quit Fallbeat. Return (or the QUIT button) confirms, Escape (or
// CANCEL) closes it.
#pragma once

#include "engine/core/nodes/LayerColor.h"

#include <functional>

namespace engine {
class Node;
class Scene;
} // namespace engine

// Ownership: a child of the scene it covers (z-order above every overlay), removed on cancel or
// with the scene. Its backdrop swallows every touch, so nothing under it acts, during or after
// the question; its keyboard focus is modal and starts on QUIT. Main thread only.
class QuitQuestion : public engine::LayerColor {
public:
    static constexpr int kZOrder = 10000;
    static constexpr const char* kName = "QuitQuestion";

    // Autoreleased, or null when set-up fails. `onQuit` runs when the player confirms.
    static QuitQuestion* create(std::function<void()> onQuit);
    // Adds a question to `scene` unless one is already there; returns the one shown (null when
    // there is no scene).
    static QuitQuestion* showOn(engine::Scene* scene, std::function<void()> onQuit);
    // The question shown on `scene`, or null.
    static QuitQuestion* on(engine::Scene* scene);

    void confirm();
    void cancel();

    engine::Node* getQuitButton() const { return m_quit; }
    engine::Node* getCancelButton() const { return m_cancel; }

protected:
    QuitQuestion() = default;
    ENGINE_ALLOW_CREATE;
    using engine::LayerColor::init; // made only with its quit action
    bool init(std::function<void()> onQuit);

private:
    std::function<void()> m_onQuit;
    engine::Node* m_quit = nullptr; // children
    engine::Node* m_cancel = nullptr;
    bool m_answered = false;
};
