// Parsers of the asset formats: property lists, BMFont text files, armature files.
#include "engine/ui/armature/ArmatureData.h"
#include "engine/ui/labels/BMFontConfiguration.h"
#include "engine/ui/textures/PlistValue.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(Plist, ParsesNestedDictsArraysAndScalars) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>a.png</key><dict><key>rotated</key><true/><key>frame</key><string>{{1,2},{3,4}}</string></dict>
  </dict>
  <key>list</key><array><integer>7</integer><real>2.5</real><false/></array>
  <key>name</key><string>x &amp; y</string>
</dict></plist>)";
    auto v = PlistValue::parse(xml, "t");
    ASSERT_TRUE(v.has_value());
    const PlistValue* a = v->get("frames")->get("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get("rotated")->asBool(), true);
    EXPECT_EQ(a->get("frame")->asString(), "{{1,2},{3,4}}");
    const auto& list = v->get("list")->array();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asNumber(), 7.0);
    EXPECT_EQ(list[1].asNumber(), 2.5);
    EXPECT_EQ(list[2].asBool(), false);
    EXPECT_EQ(v->get("name")->asString(), "x & y");
    EXPECT_EQ(v->get("nope"), nullptr);
}

TEST(Plist, RejectsMalformedDocuments) {
    const char* bad[] = {
        "<plist><dict><key>a</key></dict></plist>",          // key without value
        "<plist><dict><string>a</string></dict></plist>",    // value without key
        "<plist><dict><key>a</key><string>x</dict></plist>", // broken XML
        "<notplist/>",
        "<plist></plist>",
        "<plist><blob/></plist>",
    };
    for (const char* text : bad) {
        testing_support::LogCapture log;
        EXPECT_FALSE(PlistValue::parse(text, "bad.plist").has_value()) << text;
        EXPECT_FALSE(log.lines().empty()) << text;
    }
}

TEST(Plist, NumberTuples) {
    EXPECT_EQ(parsePlistNumbers("{{2, 3},{40,-5.5}}", 4), (std::vector<double>{2, 3, 40, -5.5}));
    EXPECT_EQ(parsePlistNumbers("{1,2}", 2), (std::vector<double>{1, 2}));
    EXPECT_FALSE(parsePlistNumbers("{1,2}", 4).has_value());
    EXPECT_FALSE(parsePlistNumbers("{{1,2},{3}}", 4).has_value());
    EXPECT_FALSE(parsePlistNumbers("{a,2}", 2).has_value());
    EXPECT_FALSE(parsePlistNumbers("", 2).has_value());
}

TEST(BMFont, ParsesCommonPageGlyphsAndKerning) {
    const std::string text = "info face=\"score font\" size=40 padding=0,0,0,0\n"
                             "common lineHeight=44 base=36 scaleW=256 scaleH=64 pages=1\n"
                             "page id=0 file=\"score page.png\"\n"
                             "chars count=2\n"
                             "char id=48 x=0 y=0 width=26 height=36 xoffset=1 yoffset=4 "
                             "xadvance=28 page=0 chnl=15\n"
                             "char id=49   x=27 y=0 width=18 height=36 xoffset=5 yoffset=4 "
                             "xadvance=28 page=0 chnl=15\r\n"
                             "kerning first=49 second=48 amount=-2\n";
    auto font = BMFontConfiguration::parse(text, "score.fnt");
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->getLineHeight(), 44);
    EXPECT_EQ(font->getBase(), 36);
    EXPECT_EQ(font->getPageFile(), "score page.png");
    ASSERT_NE(font->glyph('1'), nullptr);
    EXPECT_EQ(font->glyph('1')->x, 27);
    EXPECT_EQ(font->glyph('1')->xoffset, 5);
    EXPECT_EQ(font->glyph('1')->xadvance, 28);
    EXPECT_EQ(font->glyph('2'), nullptr);
    EXPECT_EQ(font->kerning('1', '0'), -2);
    EXPECT_EQ(font->kerning('0', '1'), 0);
}

TEST(BMFont, RejectsBrokenFiles) {
    const std::string common = "common lineHeight=10 base=8 pages=1\n";
    const std::string page = "page id=0 file=\"a.png\"\n";
    const std::string cases[] = {
        page,                                    // no common
        common,                                  // no page
        "common lineHeight=10 pages=2\n" + page, // two pages
        common + page + "char id=48 x=0 y=0 width=w height=1 xadvance=1\n",
        common + page + "char id=48 x=0 y=0 width=-3 height=1 xadvance=1\n",
        common + "page id=0 file=\"a.png\n", // unterminated quote
    };
    for (const auto& text : cases) {
        testing_support::LogCapture log;
        EXPECT_FALSE(BMFontConfiguration::parse(text, "bad.fnt").has_value()) << text;
        EXPECT_FALSE(log.lines().empty());
    }
}

TEST(BMFont, DecodesUtf8) {
    EXPECT_EQ(decodeUtf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"),
              (std::u32string{U'a', 0xE9, 0x20AC, 0x1F3B5}));
    EXPECT_EQ(decodeUtf8("\xff"
                         "a\xc3"),
              (std::u32string{0xFFFD, U'a', 0xFFFD}));
    EXPECT_EQ(decodeUtf8("\xc0\xaf"), (std::u32string{0xFFFD})); // overlong
}

const char* kArmature = R"({
  "version": 1, "frameRate": 10, "spriteSheets": ["perfect0.plist"],
  "armatures": [{
    "name": "perfect",
    "bones": [
      {"name": "ring", "displays": ["ring.png"]},
      {"name": "word", "parent": "ring", "z": 2, "position": [5, 6], "displays": ["w1.png", "w2.png"]}
    ],
    "animations": [
      {"name": "play", "duration": 20, "loop": true, "tracks": {
        "ring": [{"frame": 0, "scale": 0.5, "opacity": 255},
                 {"frame": 10, "scale": [1.5, 2.5], "opacity": 55, "rotation": 90},
                 {"frame": 20, "tween": false}],
        "word": [{"frame": 0, "position": [0, -20]},
                 {"frame": 4, "display": 1, "tween": false},
                 {"frame": 8, "position": [0, 20]}]
      }},
      {"name": "once", "duration": 5, "frameRate": 25}
    ]
  }]
})";

TEST(ArmatureFile, ParsesBonesAnimationsAndCarriesOmittedKeyValues) {
    auto file = ArmatureFileData::parse(kArmature, "perfect.ExportJson");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->spriteSheets, (std::vector<std::string>{"perfect0.plist"}));
    ASSERT_EQ(file->armatures.size(), 1u);
    const ArmatureData& arm = file->armatures[0];
    EXPECT_EQ(arm.name, "perfect");
    ASSERT_EQ(arm.bones.size(), 2u);
    EXPECT_EQ(arm.bones[1].parent, 0);
    EXPECT_EQ(arm.bones[1].z, 2);
    EXPECT_FLOAT_EQ(arm.bones[1].rest.x, 5);
    const AnimationData* play = arm.animation("play");
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->loop);
    EXPECT_FLOAT_EQ(play->durationSeconds(), 2.0f);
    EXPECT_FLOAT_EQ(arm.animation("once")->durationSeconds(), 0.2f);
    EXPECT_FALSE(arm.animation("once")->loop);
    // Key 2 of "ring" omits everything: it keeps key 1's values.
    const auto& ring = play->tracks[0];
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_FLOAT_EQ(ring[2].pose.scaleY, 2.5f);
    EXPECT_FLOAT_EQ(ring[2].pose.rotation, 90);
    // "word" starts from its rest pose for properties its first key omits.
    EXPECT_FLOAT_EQ(play->tracks[1][0].pose.x, 0);
    EXPECT_FLOAT_EQ(play->tracks[1][1].pose.y, -20);
}

TEST(ArmatureFile, SamplesKeyframesLinearlyHeldAndClamped) {
    auto file = ArmatureFileData::parse(kArmature, "perfect.ExportJson");
    ASSERT_TRUE(file.has_value());
    const ArmatureData& arm = file->armatures[0];
    const AnimationData& play = *arm.animation("play");
    struct Case {
        int bone;
        float frame;
        float scaleX, opacity, y;
        int display;
    };
    const Case cases[] = {
        {0, -1, 0.5f, 255, 0, 0}, {0, 0, 0.5f, 255, 0, 0}, {0, 5, 1.0f, 155, 0, 0},
        {0, 10, 1.5f, 55, 0, 0},  {0, 25, 1.5f, 55, 0, 0}, {1, 2, 1, 255, -20, 0},
        {1, 4, 1, 255, -20, 1},   {1, 6, 1, 255, -20, 1}, // held: key 1 does not tween
        {1, 8, 1, 255, 20, 1},    {1, 30, 1, 255, 20, 1},
    };
    for (const Case& c : cases) {
        BonePose p = sampleTrack(play.tracks[static_cast<size_t>(c.bone)],
                                 arm.bones[static_cast<size_t>(c.bone)].rest, c.frame);
        EXPECT_FLOAT_EQ(p.scaleX, c.scaleX) << c.bone << "@" << c.frame;
        EXPECT_FLOAT_EQ(p.opacity, c.opacity) << c.bone << "@" << c.frame;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.bone << "@" << c.frame;
        EXPECT_EQ(p.display, c.display) << c.bone << "@" << c.frame;
    }
    BonePose mid = sampleTrack(play.tracks[0], arm.bones[0].rest, 5);
    EXPECT_FLOAT_EQ(mid.rotation, 45);
    EXPECT_FLOAT_EQ(mid.scaleY, 1.5f);
}

TEST(ArmatureFile, RejectsMalformedFiles) {
    const char* bad[] = {
        "not json",
        R"({"version": 2, "armatures": [{"name": "a", "bones": []}]})",
        R"({"version": 1, "armatures": []})",
        R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b", "parent": "c"}]}]})",
        R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}, {"name": "b"}]}]})",
        R"({"version": 1, "armatures": [{"name": "a", "bones": [],
            "animations": [{"name": "play", "duration": 0}]}]})",
        R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}],
            "animations": [{"name": "play", "duration": 10,
              "tracks": {"b": [{"frame": 5}, {"frame": 5}]}}]}]})",
        R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}],
            "animations": [{"name": "play", "duration": 10, "tracks": {"x": []}}]}]})",
        R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}],
            "animations": [{"name": "play", "duration": 10,
              "tracks": {"b": [{"frame": 0, "opacity": 300}]}}]}]})",
        R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b", "position": [1]}]}]})",
    };
    for (const char* text : bad) {
        testing_support::LogCapture log;
        EXPECT_FALSE(ArmatureFileData::parse(text, "bad.ExportJson").has_value()) << text;
        EXPECT_FALSE(log.lines().empty()) << text;
    }
}

TEST(ArmatureFile, OnlyTheFirstFaultInReadingOrderIsLogged) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {R"({"version": 1, "frameRate": 0, "armatures": [{"name": "a", "bones": [{}]}]})",
         R"(armature "bad.ExportJson": "frameRate" must be > 0)"},
        {R"({"version": 1, "armatures": [{"name": "a", "bones": [
            {"name": "b", "scale": "big", "z": 1.5}, {"name": "b"}]}]})",
         R"(armature "bad.ExportJson": armature "a" bone "b": "z" must be an integer)"},
        {R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}],
            "animations": [{"name": "play", "duration": 10, "tracks": {"b": [
              {"frame": 0, "opacity": -1}, {"frame": 0}]}}, {"name": "play"}]}]})",
         R"(armature "bad.ExportJson": armature "a" animation "play" track "b": "opacity" must be 0..255)"},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        EXPECT_FALSE(ArmatureFileData::parse(c.text, "bad.ExportJson").has_value()) << c.text;
        EXPECT_EQ(log.texts(), (std::vector<std::string>{c.line})) << c.text;
    }
}

} // namespace
