// An animated node made of bones that show pictures, moved by keyframed animations from an
// ".ExportJson" file (docs/formats.md).
#pragma once

#include "engine/core/memory/RefPtr.h"
#include "engine/core/nodes/Node.h"
#include "engine/ui/armature/ArmatureData.h"
#include "engine/ui/nodes/QuadBatch.h"
#include "engine/ui/textures/SpriteFrame.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Armature;

// One bone: a node placed by the animation that draws its current display centred on its
// origin. Child bones are its children.
class Bone : public Node {
public:
    Bone() = default;
    static Bone* create(const std::string& name, std::vector<RefPtr<SpriteFrame>> displays);

    // -1 shows nothing (child bones still draw).
    void setDisplayIndex(int index) { m_displayIndex = index; }
    int getDisplayIndex() const { return m_displayIndex; }
    SpriteFrame* getCurrentDisplay() const;
    void draw(Renderer& renderer, const AffineTransform& nodeToDesign,
              uint8_t displayedOpacity) override;

private:
    std::vector<RefPtr<SpriteFrame>> m_displays;
    int m_displayIndex = 0;
    QuadBatch m_quads;
};

enum class MovementEventType { START, COMPLETE, LOOP_COMPLETE };

// Plays one animation of an armature at a time. Time comes from the armature's per-frame
// update (the scheduler), so a paused armature's animation is paused. Owned by its armature.
class ArmatureAnimation {
public:
    using MovementCallback =
        std::function<void(Armature*, MovementEventType, const std::string& animation)>;

    explicit ArmatureAnimation(Armature& armature) : m_armature(armature) {}

    // Starts the named animation at frame 0 with the file's duration; loop -1 = the file's flag,
    // 0 = once, 1 = looping. An unknown name is logged and changes nothing.
    void play(const std::string& name, int durationTo = -1, int loop = -1);
    void playWithIndex(size_t index, int durationTo = -1, int loop = -1);
    void stop();
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPlaying() const { return m_playing && !m_paused; }
    // True once a non-looping animation has reached its end.
    bool isComplete() const { return m_complete; }
    const std::string& getCurrentMovementID() const { return m_current; }
    // Frame position within the animation (fractional), 0..duration.
    float getCurrentFrame() const { return m_frame; }
    size_t getMovementCount() const;
    // 1 = the file's frame rate.
    void setSpeedScale(float scale) { m_speed = scale > 0 ? scale : 0; }
    float getSpeedScale() const { return m_speed; }
    void setMovementEventCallFunc(MovementCallback callback) { m_callback = std::move(callback); }

    // Advances by dt seconds; called by the armature's update.
    void update(float dt);

private:
    void apply();
    void notify(MovementEventType type);

    Armature& m_armature;
    const AnimationData* m_animation = nullptr;
    std::string m_current;
    bool m_loop = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_complete = false;
    float m_frame = 0;
    float m_speed = 1;
    MovementCallback m_callback;
};

// Anchor (0, 0) at the armature's origin; no content size. Created from the data cache
// (ArmatureDataManager::addArmatureFileInfo first). Scheduled for per-frame updates from
// creation; placing, scaling, rotating and fading it move the whole animation.
class Armature : public Node {
public:
    Armature();
    ~Armature() override;
    // Null, with an error line, when no armature of that name is cached.
    static Armature* create(const std::string& name);
    bool init(const std::string& name);

    ArmatureAnimation* getAnimation() { return m_animation.get(); }
    const ArmatureData& getArmatureData() const { return *m_data; }
    // Null when no such bone.
    Bone* getBone(const std::string& name) const;
    const std::vector<Bone*>& getBones() const { return m_bones; }

    void update(float dt) override;

private:
    using Node::init; // an armature is only made from a cached armature name
    friend class ArmatureAnimation;

    std::shared_ptr<const ArmatureData> m_data;
    std::vector<Bone*> m_bones; // children (or deeper descendants) of this node
    std::unique_ptr<ArmatureAnimation> m_animation;
};

} // namespace engine
