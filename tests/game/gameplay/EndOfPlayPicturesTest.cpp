// What the end of a play leaves on screen: no hold body standing through the banner, and the
// panels over the lanes drawn above the keys.
#include "GameplayHarness.h"

#include "Classes/Game/play/GameOverLayer.h"

using namespace gameplay_test;
using engine::Node;

namespace {

template <class T>
T* childOf(Node* parent) {
    for (Node* child : parent->getChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(GameplayTest, AtGameOverHoldBodiesGoWithTheKeysAndThePanelsAreDrawnAboveTheKeys) {
    Game4KeyLayer* field = startPlay({tapAt(60000)});
    untilBegun(field);
    field->creatKey2Sp(holdAt(0, 400));
    field->creatKey3Sp(tapAt(0));
    engine::RefPtr<engine::Scale9Sprite> body = field->laneHoldBodies[2].back();
    engine::RefPtr<engine::Sprite> key = field->laneKeys[3].back();
    // The panels over the lanes are drawn after (above) every key.
    for (const char* name : {"hp_bg", "energy_Bg", "musicPressbg", "scorebg", "oraright_1"}) {
        Node* panel = field->findDescendantByName(name);
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_EQ(panel->getParent(), field) << name;
        EXPECT_GT(panel->getLocalZOrder(), key->getLocalZOrder()) << name;
        EXPECT_GT(panel->getLocalZOrder(), body->getLocalZOrder()) << name;
        EXPECT_LT(panel->getLocalZOrder(), 100) << name << ": below the effects and pictures";
    }
    fx.frames(10);
    field->life = 0;
    fx.frames(1);
    ASSERT_NE(childOf<GameOverLayer>(field), nullptr);
    EXPECT_EQ(key->getParent(), nullptr);
    EXPECT_EQ(body->getParent(), nullptr) << "no grey pole through the banner";
}
