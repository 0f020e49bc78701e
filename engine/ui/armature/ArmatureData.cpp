// ".ExportJson" parsing and keyframe sampling.
#include "engine/ui/armature/ArmatureData.h"

#include "engine/base/Log.h"

#include <nlohmann/json.hpp>

#include <set>

namespace engine {

using nlohmann::json;

namespace {

struct Reader {
    std::string what;
    bool ok = true;

    void fail(const std::string& message) {
        if (ok) {
            logError("armature \"%s\": %s", what.c_str(), message.c_str());
        }
        ok = false;
    }

    bool number(const json& j, const char* key, float& out, const std::string& where) {
        if (!j.contains(key)) {
            return false;
        }
        if (!j[key].is_number()) {
            fail(where + ": \"" + key + "\" must be a number");
            return false;
        }
        out = j[key].get<float>();
        return true;
    }

    bool pair(const json& j, const char* key, float& a, float& b, const std::string& where,
              bool allowScalar) {
        if (!j.contains(key)) {
            return false;
        }
        const json& v = j[key];
        if (allowScalar && v.is_number()) {
            a = b = v.get<float>();
            return true;
        }
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            fail(where + ": \"" + key + "\" must be [x, y]");
            return false;
        }
        a = v[0].get<float>();
        b = v[1].get<float>();
        return true;
    }

    // Applies the pose properties present in `j` onto `pose`.
    void pose(const json& j, BonePose& pose, const std::string& where) {
        pair(j, "position", pose.x, pose.y, where, false);
        pair(j, "scale", pose.scaleX, pose.scaleY, where, true);
        number(j, "rotation", pose.rotation, where);
        if (number(j, "opacity", pose.opacity, where) && (pose.opacity < 0 || pose.opacity > 255)) {
            fail(where + ": \"opacity\" must be 0..255");
        }
        if (j.contains("display")) {
            if (!j["display"].is_number_integer()) {
                fail(where + ": \"display\" must be an integer");
            } else {
                pose.display = j["display"].get<int>();
            }
        }
    }

    // The steps of a file, each false once the file has failed; only the first failure is
    // logged, and a failed file yields nothing.
    void spriteSheets(const json& doc, std::vector<std::string>& out);
    bool armature(const json& ja, std::set<std::string>& names, float fileRate, ArmatureData& arm);
    bool bone(const json& jb, const std::string& where, ArmatureData& arm);
    bool animation(const json& jn, const std::string& where, float fileRate, ArmatureData& arm);
    bool track(const std::string& boneName, const json& keys, const std::string& where,
               const ArmatureData& arm, AnimationData& anim);
};

void Reader::spriteSheets(const json& doc, std::vector<std::string>& out) {
    if (!doc.contains("spriteSheets")) {
        return;
    }
    if (!doc["spriteSheets"].is_array()) {
        fail("\"spriteSheets\" must be an array of file names");
        return;
    }
    for (const auto& s : doc["spriteSheets"]) {
        if (!s.is_string()) {
            fail("\"spriteSheets\" must be an array of file names");
            return;
        }
        out.push_back(s.get<std::string>());
    }
}

bool Reader::armature(const json& ja, std::set<std::string>& names, float fileRate,
                      ArmatureData& arm) {
    if (!ja.is_object() || !ja.contains("name") || !ja["name"].is_string() ||
        ja["name"].get<std::string>().empty()) {
        fail("an armature without a \"name\"");
        return false;
    }
    arm.name = ja["name"].get<std::string>();
    if (!names.insert(arm.name).second) {
        fail("armature \"" + arm.name + "\" defined twice");
        return false;
    }
    const std::string where = "armature \"" + arm.name + "\"";
    if (!ja.contains("bones") || !ja["bones"].is_array()) {
        fail(where + ": \"bones\" must be an array");
        return false;
    }
    for (const auto& jb : ja["bones"]) {
        if (!bone(jb, where, arm)) {
            return false;
        }
    }
    if (ja.contains("animations") && !ja["animations"].is_array()) {
        fail(where + ": \"animations\" must be an array");
        return false;
    }
    for (const auto& jn : ja.value("animations", json::array())) {
        if (!animation(jn, where, fileRate, arm)) {
            return false;
        }
    }
    return true;
}

bool Reader::bone(const json& jb, const std::string& where, ArmatureData& arm) {
    BoneData bone;
    if (!jb.is_object() || !jb.contains("name") || !jb["name"].is_string()) {
        fail(where + ": a bone without a \"name\"");
        return false;
    }
    bone.name = jb["name"].get<std::string>();
    const std::string bw = where + " bone \"" + bone.name + "\"";
    if (arm.boneIndex(bone.name) >= 0) {
        fail(bw + " defined twice");
        return false;
    }
    if (jb.contains("parent")) {
        if (!jb["parent"].is_string()) {
            fail(bw + ": \"parent\" must be a string");
            return false;
        }
        std::string parent = jb["parent"].get<std::string>();
        if (!parent.empty()) {
            bone.parent = arm.boneIndex(parent);
            if (bone.parent < 0) {
                fail(bw + ": parent \"" + parent + "\" is not an earlier bone");
                return false;
            }
        }
    }
    if (jb.contains("z")) {
        if (!jb["z"].is_number_integer()) {
            fail(bw + ": \"z\" must be an integer");
            return false;
        }
        bone.z = jb["z"].get<int>();
    }
    pose(jb, bone.rest, bw);
    if (!ok) {
        return false;
    }
    if (jb.contains("displays")) {
        if (!jb["displays"].is_array()) {
            fail(bw + ": \"displays\" must be an array of image names");
            return false;
        }
        for (const auto& d : jb["displays"]) {
            if (!d.is_string()) {
                fail(bw + ": \"displays\" must be an array of image names");
                return false;
            }
            bone.displays.push_back(d.get<std::string>());
        }
    }
    arm.bones.push_back(std::move(bone));
    return true;
}

bool Reader::animation(const json& jn, const std::string& where, float fileRate,
                       ArmatureData& arm) {
    AnimationData anim;
    if (!jn.is_object() || !jn.contains("name") || !jn["name"].is_string()) {
        fail(where + ": an animation without a \"name\"");
        return false;
    }
    anim.name = jn["name"].get<std::string>();
    const std::string aw = where + " animation \"" + anim.name + "\"";
    if (arm.animation(anim.name)) {
        fail(aw + " defined twice");
        return false;
    }
    if (!jn.contains("duration") || !jn["duration"].is_number_integer() ||
        jn["duration"].get<int>() <= 0) {
        fail(aw + ": \"duration\" must be a frame count > 0");
        return false;
    }
    anim.duration = jn["duration"].get<int>();
    anim.frameRate = fileRate;
    number(jn, "frameRate", anim.frameRate, aw);
    if (!(anim.frameRate > 0)) {
        fail(aw + ": \"frameRate\" must be > 0");
        return false;
    }
    if (jn.contains("loop")) {
        if (!jn["loop"].is_boolean()) {
            fail(aw + ": \"loop\" must be true or false");
            return false;
        }
        anim.loop = jn["loop"].get<bool>();
    }
    anim.tracks.resize(arm.bones.size());
    if (jn.contains("tracks")) {
        if (!jn["tracks"].is_object()) {
            fail(aw + ": \"tracks\" must map bone names to keyframes");
            return false;
        }
        for (auto it = jn["tracks"].begin(); it != jn["tracks"].end(); ++it) {
            if (!track(it.key(), it.value(), aw, arm, anim)) {
                return false;
            }
        }
    }
    if (!ok) {
        return false;
    }
    arm.animations.push_back(std::move(anim));
    return true;
}

// The keyframes of one bone: each carries the pose of the one before, over the bone's rest pose.
bool Reader::track(const std::string& boneName, const json& keys, const std::string& where,
                   const ArmatureData& arm, AnimationData& anim) {
    const int bone = arm.boneIndex(boneName);
    const std::string tw = where + " track \"" + boneName + "\"";
    if (bone < 0) {
        fail(tw + ": no such bone");
        return false;
    }
    if (!keys.is_array()) {
        fail(tw + ": must be an array of keyframes");
        return false;
    }
    BonePose carried = arm.bones[static_cast<size_t>(bone)].rest;
    int lastFrame = -1;
    for (const auto& jk : keys) {
        BoneKeyframe key;
        if (!jk.is_object() || !jk.contains("frame") || !jk["frame"].is_number_integer()) {
            fail(tw + ": a keyframe without an integer \"frame\"");
            return false;
        }
        key.frame = jk["frame"].get<int>();
        if (key.frame <= lastFrame || key.frame > anim.duration) {
            fail(tw + ": keyframe frames must increase within 0..duration");
            return false;
        }
        lastFrame = key.frame;
        pose(jk, carried, tw);
        if (!ok) {
            return false;
        }
        key.pose = carried;
        if (jk.contains("tween")) {
            if (!jk["tween"].is_boolean()) {
                fail(tw + ": \"tween\" must be true or false");
                return false;
            }
            key.tween = jk["tween"].get<bool>();
        }
        anim.tracks[static_cast<size_t>(bone)].push_back(key);
    }
    return true;
}

} // namespace

const AnimationData* ArmatureData::animation(const std::string& animationName) const {
    for (const auto& a : animations) {
        if (a.name == animationName) {
            return &a;
        }
    }
    return nullptr;
}

int ArmatureData::boneIndex(const std::string& boneName) const {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == boneName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::optional<ArmatureFileData> ArmatureFileData::parse(const std::string& text,
                                                        const std::string& what) {
    Reader r{what};
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        r.fail("not a JSON object");
        return std::nullopt;
    }
    if (!doc.contains("version") || doc["version"] != 1) {
        r.fail("\"version\" must be 1");
        return std::nullopt;
    }
    float fileRate = 60;
    r.number(doc, "frameRate", fileRate, "file");
    if (!(fileRate > 0)) {
        r.fail("\"frameRate\" must be > 0");
    }
    ArmatureFileData out;
    r.spriteSheets(doc, out.spriteSheets);
    if (!doc.contains("armatures") || !doc["armatures"].is_array() || doc["armatures"].empty()) {
        r.fail("\"armatures\" must be a non-empty array");
        return std::nullopt;
    }
    std::set<std::string> armatureNames;
    for (const auto& ja : doc["armatures"]) {
        ArmatureData arm;
        if (!r.ok || !r.armature(ja, armatureNames, fileRate, arm)) {
            break;
        }
        out.armatures.push_back(std::move(arm));
    }
    if (!r.ok) {
        return std::nullopt;
    }
    return out;
}

BonePose sampleTrack(const std::vector<BoneKeyframe>& track, const BonePose& rest, float frame) {
    if (track.empty()) {
        return rest;
    }
    if (frame <= static_cast<float>(track.front().frame)) {
        return track.front().pose;
    }
    for (size_t i = 0; i + 1 < track.size(); ++i) {
        const BoneKeyframe& a = track[i];
        const BoneKeyframe& b = track[i + 1];
        if (frame < static_cast<float>(b.frame)) {
            if (!a.tween) {
                return a.pose;
            }
            float t = (frame - static_cast<float>(a.frame)) / static_cast<float>(b.frame - a.frame);
            auto lerp = [t](float x, float y) { return x + (y - x) * t; };
            BonePose p;
            p.x = lerp(a.pose.x, b.pose.x);
            p.y = lerp(a.pose.y, b.pose.y);
            p.scaleX = lerp(a.pose.scaleX, b.pose.scaleX);
            p.scaleY = lerp(a.pose.scaleY, b.pose.scaleY);
            p.rotation = lerp(a.pose.rotation, b.pose.rotation);
            p.opacity = lerp(a.pose.opacity, b.pose.opacity);
            p.display = a.pose.display;
            return p;
        }
    }
    return track.back().pose;
}

} // namespace engine
