// The autoplay bot.
#include "Classes/Game/play/AutoPlayer.h"

#include "engine/core/director/Director.h"
#include "engine/core/events/EventDispatcher.h"
#include "engine/core/nodes/Scene.h"

#include <algorithm>

using engine::Director;
using engine::Node;
using engine::Vec2;

namespace {

bool isKeyOfLane(int tag, int lane) {
    return tag == 100 + 10 * lane || tag == 200 + 10 * lane;
}

} // namespace

AutoPlayer::AutoPlayer(Mode mode) : m_mode(mode) {}

AutoPlayer::~AutoPlayer() = default;

Vec2 AutoPlayer::lanePoint(int lane) {
    static constexpr float kX[] = {0, 175, 495, 770, 1090};
    return Vec2(kX[std::clamp(lane, 1, 4)], 100);
}

Node* AutoPlayer::findField() {
    Director* director = Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (!scene || director->isInTransition()) {
        return nullptr;
    }
    if (scene != m_scene.get()) {
        m_scene = scene;
        m_fingers = {};
        m_touched.clear();
        m_band = scene->findDescendantByName("key_1_black");
        // The band's scene-file root is a child of the play field.
        m_field = m_band && m_band->getParent() ? m_band->getParent()->getParent() : nullptr;
    }
    return m_field;
}

void AutoPlayer::press(int lane) {
    const engine::TouchPoint point{lane, lanePoint(lane).x, lanePoint(lane).y};
    Director::getInstance()->getEventDispatcher().handleTouchesBegan({&point, 1});
    m_fingers[lane].down = true;
}

void AutoPlayer::lift(int lane) {
    const engine::TouchPoint point{lane, lanePoint(lane).x, lanePoint(lane).y};
    Director::getInstance()->getEventDispatcher().handleTouchesEnded({&point, 1});
    Finger& finger = m_fingers[lane];
    finger.down = false;
    finger.holding = false;
    finger.body = nullptr;
}

void AutoPlayer::step() {
    if (m_mode == Mode::MissAll) {
        return;
    }
    Node* field = findField();
    if (!field || !m_band || field->isExplicitlyPaused()) {
        return; // a paused field's touches go to its pause overlay, not to the keys
    }
    std::erase_if(m_touched, [](const engine::RefPtr<Node>& key) { return !key->getParent(); });

    const engine::Rect band =
        m_band->getParent()->getNodeToWorldTransform().apply(m_band->getBoundingBox());
    const float middle = band.getMidY();
    const engine::AffineTransform toWorld = field->getNodeToWorldTransform();

    for (int lane = 1; lane <= 4; ++lane) {
        Finger& finger = m_fingers[lane];
        if (finger.down) {
            if (!finger.holding) {
                lift(lane);
            } else {
                Node* body = finger.body.get();
                // The drawn upper end: the body is scaled and rotated about its lower end.
                const engine::Size size = body->getContentSize();
                const float top =
                    body->getParent()
                        ? body->getNodeToWorldTransform().apply(Vec2(size.width / 2, size.height)).y
                        : 0.0f;
                if (top <= 0.0f) {
                    lift(lane);
                }
            }
            continue;
        }

        // The oldest key of the lane not yet touched.
        Node* key = nullptr;
        for (Node* child : field->getChildren()) {
            if (isKeyOfLane(child->getTag(), lane) &&
                std::none_of(m_touched.begin(), m_touched.end(),
                             [child](const engine::RefPtr<Node>& k) { return k.get() == child; })) {
                key = child;
                break;
            }
        }
        if (!key) {
            finger.watched = nullptr;
            continue;
        }
        const float y = toWorld.apply(key->getPosition()).y;
        const float fall = finger.watched.get() == key ? finger.lastY - y : 0.0f;
        finger.watched = key;
        finger.lastY = y;
        // Touch now when the next frame would bring the centre farther from the middle.
        if (y - middle > fall / 2) {
            continue;
        }
        const bool head = key->getTag() >= 200;
        m_touched.emplace_back(key);
        finger.watched = nullptr;
        press(lane);
        ++m_taps;
        if (head) {
            if (Node* body = field->getChildByTag(400 + 10 * lane)) {
                finger.holding = true;
                finger.body = body;
                ++m_holds;
            }
        }
    }
}
