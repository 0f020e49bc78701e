// Sprite frames by name, loaded from property-list sprite sheets.
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/ui/textures/SpriteFrame.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A process-wide cache; holds one reference per frame. Main thread only.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Loads every frame of a .plist sheet (docs/formats.md) and its texture. A frame whose
    // name is already cached replaces it. Returns false, with an error line, when the file,
    // its texture or its frames dictionary is missing or malformed; frames that do not fit
    // the texture are skipped with an error line. Loading the same file again reloads it.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when no frame has that name (not logged: callers decide whether that is an error).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that a sheet added.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrames();
    size_t size() const { return m_frames.size(); }

private:
    SpriteFrameCache() = default;
    std::unordered_map<std::string, RefPtr<SpriteFrame>> m_frames;
    // full path -> the frames that file added (removed only while still the cached ones)
    std::map<std::string, std::vector<std::pair<std::string, SpriteFrame*>>> m_framesOfFile;
};

} // namespace engine
