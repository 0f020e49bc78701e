// Armature definitions parsed from ".ExportJson" files: bones, displays and keyframed
// animations. Plain data, shared read-only by every Armature made from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// A bone's local transform relative to its parent bone (points, degrees clockwise).
struct BonePose {
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    float opacity = 255;
    int display = 0; // index into the bone's displays; -1 hides the bone
};

struct BoneKeyframe {
    int frame = 0;
    BonePose pose; // complete: properties a key omits are carried over from the previous key
    bool tween = true;
};

struct BoneData {
    std::string name;
    int parent = -1; // index of an earlier bone, -1 = the armature itself
    int z = 0;
    BonePose rest;
    std::vector<std::string> displays; // image references
};

struct AnimationData {
    std::string name;
    int duration = 1; // frames, > 0
    float frameRate = 60;
    bool loop = false;
    // One track per bone (same index as ArmatureData::bones); empty = the rest pose.
    std::vector<std::vector<BoneKeyframe>> tracks;

    float durationSeconds() const { return static_cast<float>(duration) / frameRate; }
};

struct ArmatureData {
    std::string name;
    std::string sourcePath; // the .ExportJson it came from (display files are beside it)
    std::vector<BoneData> bones;
    std::vector<AnimationData> animations;

    const AnimationData* animation(const std::string& animationName) const;
    int boneIndex(const std::string& boneName) const;
};

// The contents of one .ExportJson file.
struct ArmatureFileData {
    std::vector<std::string> spriteSheets;
    std::vector<ArmatureData> armatures;

    // Parses the JSON text. Logs an error naming `what` and returns nullopt on any malformed
    // part (bad JSON, a duplicate or unknown bone, keyframes out of order, ...).
    static std::optional<ArmatureFileData> parse(const std::string& json, const std::string& what);
};

// The pose of a track at `frame` (fractional): linear between keys when the earlier key tweens,
// held otherwise; the display switches at each key; clamped before the first and after the last.
BonePose sampleTrack(const std::vector<BoneKeyframe>& track, const BonePose& rest, float frame);

} // namespace engine
