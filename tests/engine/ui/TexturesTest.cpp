// Images, the texture cache, sprite sheets (incl. rotated frames), sprites and nine-slices.
#include "engine/files/FileUtils.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/textures/Image.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"

#include "UiFixture.h"
#include "tests/support/LogCapture.h"

#include <cmath>

using namespace engine;
using ui_test::Rgba;

namespace {

// Displayed picture of frame "r.png": 6 x 4, pixel (u, v) from the top left.
Rgba rotatedPicture(int u, int v) {
    return {static_cast<uint8_t>(u * 40), static_cast<uint8_t>(v * 60), 200, 255};
}
// Displayed picture of frame "a.png": 8 x 4.
Rgba plainPicture(int u, int v) {
    return {static_cast<uint8_t>(u * 30), static_cast<uint8_t>(v * 50), 10, 255};
}

// 32 x 16 sheet: "a.png" at (0,0) 8x4; "r.png" stored turned clockwise at (10,0), 4x6.
Rgba sheetPixel(int x, int y) {
    if (x < 8 && y < 4) {
        return plainPicture(x, y);
    }
    if (x >= 10 && x < 14 && y < 6) {
        return rotatedPicture(y, 3 - (x - 10));
    }
    return {0, 0, 0, 0};
}

const char* kPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>a.png</key><dict>
      <key>frame</key><string>{{0,0},{8,4}}</string>
      <key>offset</key><string>{1,-1}</string>
      <key>rotated</key><false/>
      <key>sourceSize</key><string>{12,8}</string>
    </dict>
    <key>r.png</key><dict>
      <key>frame</key><string>{{10,0},{6,4}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><true/>
      <key>sourceSize</key><string>{6,4}</string>
    </dict>
    <key>outside.png</key><dict>
      <key>frame</key><string>{{30,10},{8,8}}</string>
      <key>rotated</key><false/>
    </dict>
    <key>broken.png</key><dict><key>frame</key><string>{{1,2}}</string></dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>sheet.png</string>
  </dict>
</dict></plist>)";

class TexturesTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        auto* files = FileUtils::getInstance();
        files->addSearchPath("res");
        files->setSearchResolutionsOrder({"gameLayer"});
        writePng("res/gameLayer/sheet.png", 32, 16, sheetPixel);
        dir.write("res/gameLayer/sheet.plist", kPlist);
    }

    // The texel colour a texture coordinate lands on.
    static Rgba sample(const Texture2D& t, const Vec2& uv) {
        int x = static_cast<int>(std::floor(uv.x * static_cast<float>(t.getWidth())));
        int y = static_cast<int>(std::floor(uv.y * static_cast<float>(t.getHeight())));
        const auto& p = t.getPixels();
        size_t i = static_cast<size_t>((y * t.getWidth() + x) * 4);
        return {p[i], p[i + 1], p[i + 2], p[i + 3]};
    }
};

TEST_F(TexturesTest, DecodesPngAndJpegAndReportsBadFiles) {
    writePng("res/p.png", 3, 2, [](int x, int y) {
        return Rgba{static_cast<uint8_t>(x * 100), static_cast<uint8_t>(y * 200), 7, 128};
    });
    dir.write("res/j.jpg", ui_test::encodeJpeg(8, 8, [](int, int) {
                  return Rgba{200, 40, 40, 255};
              }));
    dir.write("res/bad.png", "\x89PNG\r\n\x1a\nnot really");
    Image png;
    ASSERT_TRUE(png.initWithImageFile("p.png"));
    EXPECT_EQ(png.getWidth(), 3);
    EXPECT_EQ(png.getHeight(), 2);
    // Pixel (2, 1), straight alpha kept.
    const auto& px = png.getPixels();
    EXPECT_EQ(px[(1 * 3 + 2) * 4 + 0], 200);
    EXPECT_EQ(px[(1 * 3 + 2) * 4 + 1], 200);
    EXPECT_EQ(px[(1 * 3 + 2) * 4 + 3], 128);

    Texture2D* jpeg = TextureCache::getInstance()->addImage("j.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->getWidth(), 8);
    EXPECT_NEAR(jpeg->getPixels()[0], 200, 8);
    EXPECT_EQ(TextureCache::getInstance()->addImage("j.jpg"), jpeg); // cached

    testing_support::LogCapture log;
    EXPECT_EQ(TextureCache::getInstance()->addImage("bad.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImage("none.png"), nullptr);
    EXPECT_EQ(Sprite::create("none.png"), nullptr);
    auto texts = log.texts();
    auto has = [&](const std::string& part) {
        for (const auto& t : texts) {
            if (t.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("Image: cannot read the size of \"" + dir.path() + "res/bad.png\""));
    EXPECT_TRUE(has("TextureCache: image \"none.png\" not found in the search paths"));
}

TEST_F(TexturesTest, AnImageIsDecodedOnlyWhenItsPixelsAreAskedForAndAgainAfterARelease) {
    writePng("res/p.png", 4, 3, [](int x, int) { return Rgba{uint8_t(x * 60), 1, 2, 255}; });
    Texture2D* texture = TextureCache::getInstance()->addImage("p.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getContentSize(), Size(4, 3)) << "the size comes from the header alone";
    EXPECT_FALSE(texture->hasPixelsInMemory());
    EXPECT_EQ(texture->getLoadCount(), 0u);
    const unsigned revision = texture->getRevision();

    ASSERT_EQ(texture->getPixels().size(), 4u * 3u * 4u);
    EXPECT_EQ(texture->getPixels()[3 * 4], 180);
    EXPECT_EQ(texture->getLoadCount(), 1u);
    EXPECT_TRUE(texture->canReloadPixels());
    EXPECT_TRUE(texture->releasePixels());
    EXPECT_FALSE(texture->hasPixelsInMemory());
    EXPECT_EQ(texture->getPixels()[3 * 4], 180) << "loaded again from the file";
    EXPECT_EQ(texture->getLoadCount(), 2u);
    EXPECT_EQ(texture->getRevision(), revision) << "the same pixels: nothing to upload again";

    // Pixels replaced in memory are the texture's only copy from then on.
    EXPECT_TRUE(texture->updatePixels(1, 1, {1, 2, 3, 4}));
    EXPECT_FALSE(texture->releasePixels());
    EXPECT_EQ(texture->getPixels().size(), 4u);
}

TEST_F(TexturesTest, AFileThatBreaksAfterItsHeaderWasReadYieldsNoPixelsAndOneErrorLine) {
    writePng("res/p.png", 4, 3, [](int, int) { return Rgba{9, 9, 9, 255}; });
    Texture2D* texture = TextureCache::getInstance()->addImage("p.png");
    ASSERT_NE(texture, nullptr);
    writePng("res/p.png", 5, 3, [](int, int) { return Rgba{9, 9, 9, 255}; });
    testing_support::LogCapture log;
    EXPECT_TRUE(texture->getPixels().empty());
    EXPECT_TRUE(texture->getPixels().empty());
    EXPECT_EQ(texture->getLoadCount(), 1u) << "a failed load is not tried on every draw";
    const auto texts = log.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("changed size from 4x3 to 5x3"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("cannot load the 4x3 pixels"), std::string::npos) << texts[1];
}

TEST_F(TexturesTest, SheetFramesIncludingRotatedMapToTheRightTexels) {
    testing_support::LogCapture log;
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_EQ(cache->size(), 2u); // "outside.png" and "broken.png" are skipped, logged
    EXPECT_EQ(log.lines().size(), 2u);
    SpriteFrame* a = cache->getSpriteFrameByName("a.png");
    SpriteFrame* r = cache->getSpriteFrameByName("r.png");
    ASSERT_TRUE(a && r);
    EXPECT_FALSE(a->isRotated());
    EXPECT_TRUE(r->isRotated());
    EXPECT_EQ(a->getOriginalSize(), Size(12, 8));
    EXPECT_EQ(a->getTrimmedRectInOriginal(), Rect(3, 1, 8, 4));
    EXPECT_EQ(r->getRect(), Rect(10, 0, 6, 4));

    // Every displayed pixel centre of both frames samples its own colour.
    for (int v = 0; v < 4; ++v) {
        for (int u = 0; u < 6; ++u) {
            Vec2 uv = r->uvAt((u + 0.5f) / 6, 1 - (v + 0.5f) / 4);
            Rgba got = sample(*r->getTexture(), uv);
            Rgba want = rotatedPicture(u, v);
            EXPECT_EQ(got.r, want.r) << u << "," << v;
            EXPECT_EQ(got.g, want.g) << u << "," << v;
        }
        for (int u = 0; u < 8; ++u) {
            Rgba got = sample(*a->getTexture(), a->uvAt((u + 0.5f) / 8, 1 - (v + 0.5f) / 4));
            EXPECT_EQ(got.r, plainPicture(u, v).r);
            EXPECT_EQ(got.g, plainPicture(u, v).g);
        }
    }
}

TEST_F(TexturesTest, RemovingASheetKeepsFramesAnotherSheetReplaced) {
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet.plist"));
    dir.write("res/gameLayer/other.plist",
              "<plist><dict><key>frames</key><dict><key>a.png</key><dict><key>frame</key>"
              "<string>{{0,0},{2,2}}</string></dict></dict><key>metadata</key><dict>"
              "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>");
    ASSERT_TRUE(cache->addSpriteFramesWithFile("other.plist"));
    SpriteFrame* replaced = cache->getSpriteFrameByName("a.png");
    EXPECT_EQ(replaced->getRect(), Rect(0, 0, 2, 2));
    cache->removeSpriteFramesFromFile("sheet.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("a.png"), replaced);
    EXPECT_EQ(cache->getSpriteFrameByName("r.png"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("sheet.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("other.plist"));
}

TEST_F(TexturesTest, BrokenSheetsAddNothing) {
    dir.write("res/gameLayer/notex.plist",
              "<plist><dict><key>frames</key><dict/><key>metadata</key><dict>"
              "<key>textureFileName</key><string>absent.png</string></dict></dict></plist>");
    dir.write("res/gameLayer/noframes.plist", "<plist><dict/></plist>");
    testing_support::LogCapture log;
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_FALSE(cache->addSpriteFramesWithFile("missing.plist"));
    EXPECT_FALSE(cache->addSpriteFramesWithFile("notex.plist"));
    EXPECT_FALSE(cache->addSpriteFramesWithFile("noframes.plist"));
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(TexturesTest, SpriteDrawsItsFrameAndSwapsFrames) {
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("a.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(s->getContentSize(), Size(12, 8));
    s->setPosition(100, 50);
    s->setOpacity(128);
    s->setColor(Color3B(255, 0, 0));
    scene()->addChild(s);
    tick();
    ASSERT_EQ(recorder.draws.size(), 1u);
    const auto& d = recorder.draws[0];
    ASSERT_EQ(d.vertices.size(), 4u);
    EXPECT_EQ(d.indices.size(), 6u);
    // The trimmed quad inside the 12 x 8 box, in node space.
    EXPECT_EQ(d.vertices[0].position, Vec2(3, 1));
    EXPECT_EQ(d.vertices[3].position, Vec2(11, 5));
    EXPECT_EQ(d.nodeToDesign.apply(Vec2(0, 0)), Vec2(94, 46));
    EXPECT_EQ(d.state.tint.a, 128);
    EXPECT_EQ(d.state.tint.g, 0);
    EXPECT_EQ(d.texture,
              SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png")->getTexture());

    s->setSpriteFrame("r.png");
    EXPECT_EQ(s->getContentSize(), Size(6, 4));
    {
        testing_support::LogCapture log;
        s->setSpriteFrame("nope.png"); // kept
        EXPECT_TRUE(log.contains("Sprite: no sprite frame named \"nope.png\""));
    }
    EXPECT_EQ(s->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("r.png"));
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nope.png"), nullptr);

    Sprite* file = Sprite::create("sheet.png");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getContentSize(), Size(32, 16));
}

TEST_F(TexturesTest, NineSliceKeepsCornersAndStretchesTheRest) {
    writePng("res/box.png", 12, 12, [](int, int) { return Rgba{255, 255, 255, 255}; });
    Scale9Sprite* s = Scale9Sprite::create("box.png", CapInsets{4, 4, 4, 4});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(12, 12));
    s->setContentSize(Size(20, 300));
    s->setAnchorPoint(Vec2(0.5f, 0));
    scene()->addChild(s);
    tick();
    ASSERT_EQ(recorder.draws.size(), 1u);
    const auto& v = recorder.draws[0].vertices;
    ASSERT_EQ(v.size(), 36u);
    EXPECT_FALSE(recorder.draws[0].state.grey);
    struct Q {
        int quad;
        Rect rect;
        float u0, v0, u1, v1; // uv of the bottom-left and top-right corners
    };
    const float third = 4.0f / 12.0f;
    const Q quads[] = {
        {0, Rect(0, 0, 4, 4), 0, 1, third, 1 - third},                // bottom-left corner
        {4, Rect(4, 4, 12, 292), third, 1 - third, 1 - third, third}, // centre
        {8, Rect(16, 296, 4, 4), 1 - third, third, 1, 0},             // top-right corner
    };
    for (const Q& q : quads) {
        const auto& bl = v[static_cast<size_t>(q.quad * 4)];
        const auto& tr = v[static_cast<size_t>(q.quad * 4 + 3)];
        EXPECT_EQ(bl.position, q.rect.origin) << q.quad;
        EXPECT_EQ(tr.position, Vec2(q.rect.getMaxX(), q.rect.getMaxY())) << q.quad;
        EXPECT_NEAR(bl.uv.x, q.u0, 1e-6) << q.quad;
        EXPECT_NEAR(bl.uv.y, q.v0, 1e-6) << q.quad;
        EXPECT_NEAR(tr.uv.x, q.u1, 1e-6) << q.quad;
        EXPECT_NEAR(tr.uv.y, q.v1, 1e-6) << q.quad;
    }

    // Narrower than both caps: the caps shrink in proportion, no centre column.
    s->setContentSize(Size(6, 12));
    s->setState(Scale9Sprite::State::GRAY);
    tick();
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_TRUE(recorder.draws[0].state.grey);
    EXPECT_EQ(recorder.draws[0].vertices.size(), 24u); // 2 columns x 3 rows
    EXPECT_EQ(recorder.draws[0].vertices[3].position, Vec2(3, 4));
}

} // namespace
