// Engine state for one test over the game's package: the asset lookup rooted at the repository
// (the application package) with the game's sub-folders, a recording audio backend, a temporary
// writable path, and a freshly started engine. Everything is undone on destruction (the engine
// is shut down). Main thread only; one at a time.
#pragma once

#include "engine/audio/RecordingAudioBackend.h"

#include <string>
#include <vector>

namespace testing_support {

class UiEnvironment {
public:
    // The game's sub-folders tried inside every search path, in order.
    static const std::vector<std::string>& gameSubFolders();
    // The repository root (FALLBEAT_SOURCE_DIR, set by CTest; else the current directory).
    static std::string sourceDir();

    // withGameLookup: also append the search path "res" and install gameSubFolders(), as the
    // game's launch does; leave it off when the test runs the launch itself.
    explicit UiEnvironment(bool withGameLookup = true, const std::string& root = sourceDir());
    ~UiEnvironment();
    UiEnvironment(const UiEnvironment&) = delete;
    UiEnvironment& operator=(const UiEnvironment&) = delete;

    // Every background-music and sound-effect call, in order.
    engine::RecordingAudioBackend& audio() { return *m_audio; }
    // A fresh folder (ending in '/'), installed as FileUtils' writable path.
    const std::string& writablePath() const { return m_writable; }

private:
    engine::RecordingAudioBackend* m_audio = nullptr; // owned by the AudioEngine
    std::string m_writable;
};

} // namespace testing_support
