// The menus' test fixture: the package in res/ found through the game's lookup, a fresh player
// record in a temporary folder, a recording audio backend, a recording fake host, a fake local
// clock (UTC) and a headless director; plus helpers to find, read and touch scene-file nodes.
#pragma once

#include "Classes/Lumo/Lumo_HostActivity.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/director/Director.h"
#include "engine/core/math/Math.h"
#include "engine/core/nodes/Scene.h"
#include "tests/support/FakeHost.h"
#include "tests/support/HeadlessApp.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
class Sprite;
} // namespace engine

namespace menus_test {

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the sixteen sheets into the sprite-frame cache (kept for the whole test process).
    static void loadSheets();
    // Creates the record with its first-run values.
    static void createRecord();

    // The running scene as T, or null (also while a transition runs).
    template <class T>
    T* running() const {
        return dynamic_cast<T*>(app.director().getRunningScene());
    }
    // Runs `scene` as the first scene and enters it.
    void show(engine::Scene* scene) { app.runScene(scene); }
    // Frames until the running scene is a T outside any transition (at most `seconds`).
    template <class T>
    T* advanceUntilRunning(double seconds = 5.0) {
        app.advanceUntil(
            [this] { return running<T>() != nullptr && !app.director().isInTransition(); },
            seconds);
        return running<T>();
    }

    // The node at a '/'-separated path of names below `root` (each a direct child), or null.
    static engine::Node* find(engine::Node* root, const std::string& path);
    // The screen root (tag 111) of the running scene.
    engine::Node* screenRoot() const;
    // find() below the running scene's screen root.
    engine::Node* node(const std::string& path) const { return find(screenRoot(), path); }
    static std::string text(engine::Node* label);
    // Centre of the node's content in design space.
    static engine::Vec2 centreOf(engine::Node* node);
    // A touch down and up on the node's centre.
    void tapNode(engine::Node* node, int id = 0);
    // Visible with every ancestor.
    static bool shown(engine::Node* node);

    // Click sounds played so far.
    int clickCount() const;
    // Host calls of a method so far.
    int hostCalls(const std::string& method) const { return host.callCount(method); }

    // Sets the fake local clock (UTC) to the date and time.
    void setClock(int year, int month, int day, int hour, int minute, int second);
    void addSeconds(int seconds) { now += seconds; }

    // Device library of the fake host.
    void setDeviceLibrary(std::vector<std::string> names, std::vector<std::string> paths);

    engine::RecordingAudioBackend* audio = nullptr; // owned by the AudioEngine
    testing_support::LogCapture log;
    testing_support::FakeHost host{kLumoHostActivityClassPath};
    testing_support::HeadlessApp app{testing_support::HeadlessApp::Rendering::Null};
    std::time_t now = 0;

private:
    std::filesystem::path m_dir;
    std::optional<std::string> m_savedTz;
};

} // namespace menus_test
