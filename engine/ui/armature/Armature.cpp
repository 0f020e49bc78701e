// Armatures, bones and their animation.
#include "engine/ui/armature/Armature.h"

#include "engine/base/Log.h"
#include "engine/ui/armature/ArmatureDataManager.h"
#include "engine/ui/textures/ImageReference.h"

#include <cmath>

namespace engine {

Bone* Bone::create(const std::string& name, std::vector<RefPtr<SpriteFrame>> displays) {
    auto* b = new Bone();
    if (!b->init()) {
        delete b;
        return nullptr;
    }
    b->setName(name);
    b->m_displays = std::move(displays);
    b->autorelease();
    return b;
}

SpriteFrame* Bone::getCurrentDisplay() const {
    if (m_displayIndex < 0 || static_cast<size_t>(m_displayIndex) >= m_displays.size()) {
        return nullptr;
    }
    return m_displays[static_cast<size_t>(m_displayIndex)].get();
}

void Bone::draw(Renderer& renderer, const AffineTransform& nodeToDesign, uint8_t displayedOpacity) {
    SpriteFrame* frame = getCurrentDisplay();
    if (frame == nullptr) {
        return;
    }
    const Size& original = frame->getOriginalSize();
    Rect t = frame->getTrimmedRectInOriginal();
    t.origin = t.origin - Vec2(original.width * 0.5f, original.height * 0.5f);
    m_quads.clear();
    m_quads.addFrameQuad(*frame, t, 0, 0, 1, 1);
    DrawState state;
    state.tint = getDisplayedTint(displayedOpacity);
    m_quads.draw(renderer, frame->getTexture(), nodeToDesign, state);
}

size_t ArmatureAnimation::getMovementCount() const {
    return m_armature.m_data ? m_armature.m_data->animations.size() : 0;
}

void ArmatureAnimation::play(const std::string& name, int, int loop) {
    const AnimationData* animation = m_armature.m_data->animation(name);
    if (animation == nullptr) {
        logError("Armature \"%s\": no animation \"%s\"", m_armature.m_data->name.c_str(),
                 name.c_str());
        return;
    }
    m_animation = animation;
    m_current = name;
    m_loop = loop < 0 ? animation->loop : loop > 0;
    m_playing = true;
    m_paused = false;
    m_complete = false;
    m_frame = 0;
    apply();
    notify(MovementEventType::START);
}

void ArmatureAnimation::playWithIndex(size_t index, int durationTo, int loop) {
    const auto& animations = m_armature.m_data->animations;
    if (index >= animations.size()) {
        logError("Armature \"%s\": no animation %zu", m_armature.m_data->name.c_str(), index);
        return;
    }
    play(animations[index].name, durationTo, loop);
}

void ArmatureAnimation::stop() {
    m_playing = false;
    m_paused = false;
}

void ArmatureAnimation::update(float dt) {
    if (!m_playing || m_paused || m_animation == nullptr || dt <= 0) {
        return;
    }
    const float duration = static_cast<float>(m_animation->duration);
    m_frame += dt * m_animation->frameRate * m_speed;
    if (m_frame >= duration) {
        if (m_loop) {
            m_frame = std::fmod(m_frame, duration);
            apply();
            notify(MovementEventType::LOOP_COMPLETE);
            return;
        }
        m_frame = duration;
        m_playing = false;
        m_complete = true;
        apply();
        notify(MovementEventType::COMPLETE);
        return;
    }
    apply();
}

void ArmatureAnimation::apply() {
    const ArmatureData& data = *m_armature.m_data;
    for (size_t i = 0; i < data.bones.size() && i < m_armature.m_bones.size(); ++i) {
        static const std::vector<BoneKeyframe> none;
        const auto& track =
            m_animation && i < m_animation->tracks.size() ? m_animation->tracks[i] : none;
        BonePose p = sampleTrack(track, data.bones[i].rest, m_frame);
        Bone* bone = m_armature.m_bones[i];
        bone->setPosition(Vec2(p.x, p.y));
        bone->setScaleX(p.scaleX);
        bone->setScaleY(p.scaleY);
        bone->setRotation(p.rotation);
        bone->setOpacity(
            static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, p.opacity)))));
        bone->setDisplayIndex(p.display);
    }
}

void ArmatureAnimation::notify(MovementEventType type) {
    if (m_callback) {
        RefPtr<Armature> keep(&m_armature);
        MovementCallback callback = m_callback;
        callback(&m_armature, type, m_current);
    }
}

Armature::Armature() : m_animation(std::make_unique<ArmatureAnimation>(*this)) {}

Armature::~Armature() = default;

Armature* Armature::create(const std::string& name) {
    auto* a = new Armature();
    if (!a->init(name)) {
        delete a;
        return nullptr;
    }
    a->autorelease();
    return a;
}

bool Armature::init(const std::string& name) {
    if (!Node::init()) {
        return false;
    }
    m_data = ArmatureDataManager::getInstance()->getArmatureData(name);
    if (!m_data) {
        logError("Armature: no armature \"%s\" in the data cache (load its file first)",
                 name.c_str());
        return false;
    }
    setName(name);
    for (const BoneData& bd : m_data->bones) {
        std::vector<RefPtr<SpriteFrame>> displays;
        for (const auto& ref : bd.displays) {
            displays.emplace_back(resolveImageReference(ref, m_data->sourcePath));
        }
        Bone* bone = Bone::create(bd.name, std::move(displays));
        if (bone == nullptr) {
            return false;
        }
        Node* parent = bd.parent >= 0 ? static_cast<Node*>(m_bones[static_cast<size_t>(bd.parent)])
                                      : static_cast<Node*>(this);
        parent->addChild(bone, bd.z);
        m_bones.push_back(bone);
    }
    // The rest pose until an animation plays.
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const BonePose& p = m_data->bones[i].rest;
        m_bones[i]->setPosition(Vec2(p.x, p.y));
        m_bones[i]->setScaleX(p.scaleX);
        m_bones[i]->setScaleY(p.scaleY);
        m_bones[i]->setRotation(p.rotation);
        m_bones[i]->setOpacity(
            static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, p.opacity)))));
        m_bones[i]->setDisplayIndex(p.display);
    }
    scheduleUpdate();
    return true;
}

Bone* Armature::getBone(const std::string& name) const {
    for (Bone* b : m_bones) {
        if (b->getName() == name) {
            return b;
        }
    }
    return nullptr;
}

void Armature::update(float dt) {
    m_animation->update(dt);
}

} // namespace engine
