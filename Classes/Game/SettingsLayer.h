// SETTINGS over the title scene: the player's game settings, each a row that Return, a click
// or a touch switches; changes apply at once and are kept in the settings store.
#pragma once

#include "engine/core/nodes/LayerColor.h"

namespace engine {
class Node;
class Text;
} // namespace engine

// Ownership: a child of the scene it covers, removed by BACK or the back key, or with the scene.
// Its backdrop swallows every touch; its keyboard focus is modal and starts on the first row.
// Main thread only.
class SettingsLayer : public engine::LayerColor {
public:
    static constexpr int kZOrder = 9000;
    static constexpr const char* kName = "SettingsLayer";

    static SettingsLayer* create();
    // Opens SETTINGS on `scene` unless it is open there already.
    static SettingsLayer* showOn(engine::Node* scene);

    void toggleFreePlay();
    void toggleNoFail();
    void close();

    engine::Node* getFreePlayRow() const { return m_freePlay; }
    // "ON" or "OFF" as the row shows it.
    engine::Text* getFreePlayValue() const { return m_freePlayValue; }
    engine::Node* getNoFailRow() const { return m_noFail; }
    engine::Text* getNoFailValue() const { return m_noFailValue; }

protected:
    SettingsLayer() = default;
    ENGINE_ALLOW_CREATE;
    bool init() override;

private:
    void showValues();

    engine::Node* m_freePlay = nullptr; // children
    engine::Text* m_freePlayValue = nullptr;
    engine::Node* m_noFail = nullptr;
    engine::Text* m_noFailValue = nullptr;
    bool m_closed = false;
};
