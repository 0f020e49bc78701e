// The scene-file loader: every kind, names, tags and parents, the layout pass, bad input.
#include "engine/ui/scene/SceneFileLoader.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/LayoutNode.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ImageView.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/LoadingBar.h"
#include "engine/ui/widgets/Text.h"
#include "engine/ui/widgets/TextAtlas.h"
#include "engine/ui/widgets/TextBMFont.h"

#include "UiFixture.h"
#include "tests/support/LogCapture.h"

#include <cstdlib>

using namespace engine;
using ui_test::Rgba;

namespace {

class SceneFileLoaderTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        const char* source = std::getenv("FALLBEAT_SOURCE_DIR");
        std::string root = source ? source : ".";
        FileUtils::getInstance()->addSearchPath(root + "/tests/engine/ui/fixtures");
        auto white = [](int, int) { return Rgba{255, 255, 255, 255}; };
        writePng("panel.png", 12, 12, white);
        writePng("btn.png", 30, 20, white);
        writePng("btn_on.png", 30, 20, white);
        writePng("bar.png", 100, 10, white);
        writePng("digit.png", 120, 12, white);
        writePng("level.png", 32, 32, white);
        dir.write("level.fnt",
                  "common lineHeight=16 base=12 pages=1\npage id=0 file=\"level.png\"\n"
                  "char id=55 x=0 y=0 width=8 height=12 xoffset=0 yoffset=2 "
                  "xadvance=9\n");
    }
};

template <class T>
T* child(Node* parent, const std::string& name) {
    return parent ? dynamic_cast<T*>(parent->getChildByName(name)) : nullptr;
}

TEST_F(SceneFileLoaderTest, LoadsEveryKindWithNamesTagsAndParents) {
    testing_support::LogCapture log;
    Node* root = SceneFileLoader::createNode("AllKinds.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_NE(dynamic_cast<LayoutNode*>(root), nullptr);

    auto* gameover = child<Sprite>(root, "gameover");
    ASSERT_NE(gameover, nullptr);
    EXPECT_EQ(gameover->getContentSize(), Size(12, 12));
    auto* level = child<Layout>(root, "leveline_bg");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getAnchorPoint(), Vec2(0, 0));
    EXPECT_NE(level->getBackGroundImage(), nullptr);
    auto* buy = child<Button>(level, "buylife");
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->getTitleText(), "Buy");
    EXPECT_NE(buy->getPressedFrame(), nullptr);
    EXPECT_TRUE(buy->isTouchEnabled());
    auto* levelLabel = child<TextBMFont>(level, "level");
    ASSERT_NE(levelLabel, nullptr);
    EXPECT_EQ(levelLabel->getString(), "7");
    EXPECT_EQ(levelLabel->getContentSize(), Size(9, 16));
    auto* black = child<ImageView>(level, "lifeblack_0");
    ASSERT_NE(child<ImageView>(black, "lifegray_0"), nullptr);
    EXPECT_EQ(child<ImageView>(black, "lifegray_0")->getParent(), black);

    auto* list = child<ListView>(root, "songListView");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItems().size(), 1u);
    EXPECT_EQ(list->getItemModel(), list->getItem(0));
    EXPECT_EQ(list->getItem(0)->getName(), "Panel");
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 8);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::LEFT);
    EXPECT_TRUE(list->isClippingEnabled());
    auto* rowButton = child<Button>(list->getItem(0), "Button");
    ASSERT_NE(rowButton, nullptr);
    EXPECT_TRUE(rowButton->isScale9Enabled());
    EXPECT_EQ(rowButton->getContentSize(), Size(580, 84));
    ASSERT_NE(child<Text>(rowButton, "num"), nullptr);
    EXPECT_EQ(child<Text>(rowButton, "num")->getString(), "1.");
    EXPECT_EQ(child<Text>(rowButton, "num")->getTextHorizontalAlignment(), TextHAlignment::LEFT);
    ASSERT_NE(child<Text>(rowButton, "song"), nullptr);

    auto* combo = child<TextAtlas>(root, "combo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getContentSize(), Size(20, 12));
    auto* bar = child<LoadingBar>(root, "lifeprogress");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 40);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
    auto* body = child<Scale9Sprite>(root, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isGrey());
    EXPECT_EQ(body->getContentSize(), Size(20, 300));
    EXPECT_EQ(body->getAnchorPoint(), Vec2(0.5f, 0));
    auto* title = child<Text>(root, "title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getContentSize(), Size(200, 40));
    EXPECT_EQ(title->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(title->getTextVerticalAlignment(), TextVAlignment::TOP);

    Node* keyboard = root->getChildByName("keyboradbg");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getTag(), 5);
    EXPECT_EQ(root->getChildByTag(5), keyboard);
    EXPECT_EQ(keyboard->getLocalZOrder(), -1);
    EXPECT_EQ(root->getChildren().front(), keyboard); // z -1 sorts first
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_EQ(keyboard->getOpacity(), 100);
    EXPECT_EQ(keyboard->getColor(), Color3B(1, 2, 3));
    EXPECT_FLOAT_EQ(keyboard->getRotation(), 15);
    EXPECT_FLOAT_EQ(keyboard->getScaleX(), 2);
    EXPECT_FLOAT_EQ(keyboard->getScaleY(), 3);
    EXPECT_EQ(keyboard->getPosition(), Vec2(640, 100));
    EXPECT_EQ(keyboard->getChildByTag(33), keyboard->getChildByName("key_gray_3"));
    EXPECT_NE(child<Sprite>(keyboard, "key_gray_3"), nullptr);

    // An unknown kind becomes a plain container that keeps its children; a bad field its default.
    Node* odd = root->getChildByName("odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(child<Sprite>(odd, "kept"), nullptr);
    EXPECT_EQ(root->getChildByName("badfield")->getOpacity(), 255);
    ASSERT_EQ(log.lines().size(), 2u) << log.texts()[0];
    EXPECT_NE(log.texts()[0].find("unknown kind \"Mystery\""), std::string::npos);
    EXPECT_NE(log.texts()[1].find("\"opacity\" must be an integer in 0..255"), std::string::npos);
}

TEST_F(SceneFileLoaderTest, LayoutPassPlacesPercentAndMarginNodesAgainstTheRootSize) {
    Node* root = SceneFileLoader::createNode("AllKinds.csb");
    ASSERT_NE(root, nullptr);
    root->setContentSize(Size(1280, 720));
    SceneFileLoader::doLayout(root);
    struct Case {
        const char* path; // a/b
        Vec2 position;
        Size size;
    };
    const Case cases[] = {
        {"gameover", Vec2(640, 432), Size(12, 12)},
        {"leveline_bg", Vec2(20, 620), Size(400, 80)},       // left 20, top 20
        {"lifeprogress", Vec2(200, 680), Size(384, 10)},     // 30 % of 1280 wide
        {"stretch", Vec2(10, 5), Size(1240, 700)},           // docked to all four edges
        {"stretch/inner", Vec2(1240, 0), Size(30, 20)},      // 100 % of the stretched parent
        {"songListView/Panel", Vec2(0, 410), Size(600, 90)}, // stacked from the top, left
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        Node* node = root;
        size_t start = 0;
        while (node && start <= path.size()) {
            size_t slash = path.find('/', start);
            std::string part = path.substr(start, slash - start);
            node = node->getChildByName(part);
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->getPosition(), c.position) << c.path;
        EXPECT_EQ(node->getContentSize(), c.size) << c.path;
    }
    // Running it again changes nothing; a new root size moves the nodes.
    SceneFileLoader::doLayout(root);
    EXPECT_EQ(root->getChildByName("gameover")->getPosition(), Vec2(640, 432));
    root->setContentSize(Size(1000, 500));
    doLayout(root);
    EXPECT_EQ(root->getChildByName("gameover")->getPosition(), Vec2(500, 300));
    EXPECT_EQ(root->getChildByName("leveline_bg")->getPosition(), Vec2(20, 400));
    // The loaded tree draws: panel background, list clip balanced.
    scene()->addChild(root);
    tick();
    EXPECT_FALSE(recorder.draws.empty());
    EXPECT_EQ(recorder.depth, 0);
}

TEST_F(SceneFileLoaderTest, RejectsMissingAndMalformedFiles) {
    dir.write("notjson.csb", "{ nope");
    dir.write("v2.csb", R"({"version": 2, "root": {}})");
    dir.write("noroot.csb", R"({"version": 1})");
    const char* files[] = {"absent.csb", "notjson.csb", "v2.csb", "noroot.csb"};
    for (const char* f : files) {
        testing_support::LogCapture log;
        EXPECT_EQ(SceneFileLoader::createNode(f), nullptr) << f;
        EXPECT_EQ(log.lines().size(), 1u) << f;
    }
    // A broken child is left out; its siblings load.
    testing_support::LogCapture log;
    Node* root = SceneFileLoader::createNodeFromJson(
        R"({"version": 1, "root": {"children": [5, {"name": "ok"}, {"kind": "Sprite", "name": "noimage", "image": "nothing.png"}]}})",
        "inline");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 2u);
    EXPECT_NE(root->getChildByName("ok"), nullptr);
    EXPECT_NE(child<Sprite>(root, "noimage"), nullptr); // made without a picture
    EXPECT_EQ(log.lines().size(), 2u);
}

} // namespace
