// Input scripts: what parses, what is refused with its line, and that written lines read back.
#include "platform/desktop/input/InputScript.h"

#include <gtest/gtest.h>

using desktop::InputScript;
using desktop::ScriptEvent;
using Kind = ScriptEvent::Kind;

namespace {

TEST(InputScript, ParsesKeysByNameAndTouchesAtDesignPoints) {
    std::string error;
    const auto events = InputScript::parse("# a comment\n"
                                           "\n"
                                           "0 key down Escape\n"
                                           "16.5 key up escape   # names in any case\n"
                                           "20 key down D\n"
                                           "20 key down Left Shift\n"
                                           "21 key down \\\n" // the backslash key, unescaped
                                           "33 touch down 3 175 100.5\n"
                                           "40 touch move 3 180 -2\n"
                                           "50 touch up 3 180 -2\n"
                                           "60 text \u00F6  # typed text, one word\n"
                                           "70 text \\x20\\xc3\\xa9\n",
                                           error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 10u);
    EXPECT_EQ((*events)[0], (ScriptEvent{0, Kind::KeyDown, SDLK_ESCAPE, 0, 0, 0}));
    EXPECT_EQ((*events)[1], (ScriptEvent{16.5, Kind::KeyUp, SDLK_ESCAPE, 0, 0, 0}));
    EXPECT_EQ((*events)[2].key, SDLK_d);
    EXPECT_EQ((*events)[3].key, SDLK_LSHIFT);
    EXPECT_EQ((*events)[4].key, SDLK_BACKSLASH);
    EXPECT_EQ((*events)[5], (ScriptEvent{33, Kind::TouchDown, SDLK_UNKNOWN, 3, 175, 100.5f}));
    EXPECT_EQ((*events)[7].kind, Kind::TouchUp);
    EXPECT_EQ((*events)[8], (ScriptEvent{60, Kind::Text, SDLK_UNKNOWN, 0, 0, 0, 0, "\u00F6"}));
    EXPECT_EQ((*events)[9].text, " \u00E9") << "escaped bytes, in either case";
}

TEST(InputScript, RefusesFaultsWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {
             Case{"x key down A", "line 1: a time"},
             Case{"-1 key down A", "line 1: a time"},
             Case{"5 key down A\n4 key up A", "line 2: the time goes backwards"},
             Case{"5 key press A", "line 1: a key goes"},
             Case{"5 key down NoSuchKey", "line 1: unknown key \"NoSuchKey\""},
             Case{"5 key down", "line 1: unknown key"},
             Case{"5 touch down 1 2", "line 1: a touch needs"},
             Case{"5 touch down -1 2 3", "line 1: a touch needs"},
             Case{"5 touch down 1.5 2 3", "line 1: a touch needs"},
             Case{"5 touch down 1 2 3 4", "line 1: a touch needs"},
             Case{"5 touch tap 1 2 3", "line 1: a touch goes"},
             Case{"5 mouse down 1 2 3", "line 1: \"key\", \"touch\", \"wheel\" or \"text\""},
             Case{"5 wheel 1 2", "line 1: the wheel needs"},
             Case{"5 text", "line 1: text is one word"},
             Case{"5 text two words", "line 1: text is one word"},
             Case{"5 text a\\x2", "line 1: a backslash in text"},
             Case{"5 text a\\y20", "line 1: a backslash in text"},
             Case{"5 text caf\xe9", "line 1: text is UTF-8"},
             Case{"5 text \\xC3", "line 1: text is UTF-8"},
             // Bytes no written script holds, which a key name lookup would cut or take as a key.
             Case{"5 key down \x01", "line 1: a control byte (\\x01)"},
             Case{"5 key down D\x1b", "line 1: a control byte (\\x1B)"},
             Case{"5 key down Left\x7fShift", "line 1: a control byte (\\x7F)"},
             Case{"4 key down D\r\r\n", "line 1: a control byte (\\x0D)"},
             Case{"5 key down \\x0C", "line 1: unknown key"}, // escaped, as no key is named
             // Values an event cannot hold: a float's range, and a time its line cannot write.
             Case{"5 touch down 1 1e39 2", "line 1: a touch needs"},
             Case{"5 touch move 1 2 -3.5e38", "line 1: a touch needs"},
             Case{"5 wheel 1 2 1e300", "line 1: the wheel needs"},
             Case{"5 wheel 1e39 2 1", "line 1: the wheel needs"},
             Case{"1e13 key down A", "line 1: a time"},
         }) {
        std::string error;
        EXPECT_FALSE(InputScript::parse(c.text, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    // A NUL inside a line, which a C string would end at ("D") and strtod at ("0").
    for (const std::string& text :
         {std::string("5 key down D\0F", 14), std::string("0\0x key down D", 15)}) {
        std::string error;
        EXPECT_FALSE(InputScript::parse(text, error)) << text;
        EXPECT_EQ(error, "line 1: a control byte (\\x00) is no part of a script");
    }
    std::string error;
    EXPECT_FALSE(InputScript::load("/nonexistent/script.txt", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(InputScript, LinesEndingInCrLfReadAsTheirLfForm) {
    const std::string lf = "# made on another system\n"
                           "0 key down Left Shift\n"
                           "10 touch down 1 2 3   # a comment\n"
                           "\n"
                           "20 wheel 1 2 -1\n"
                           "30 text a\\x20b\n"
                           "40 key up Left Shift";
    std::string crlf;
    for (const char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    std::string error;
    const auto expected = InputScript::parse(lf, error);
    ASSERT_TRUE(expected) << error;
    ASSERT_EQ(expected->size(), 5u);
    const auto events = InputScript::parse(crlf + "\r\n", error);
    ASSERT_TRUE(events) << error;
    EXPECT_EQ(*events, *expected);
    EXPECT_EQ((*events)[3].text, "a b");
}

TEST(InputScript, WrittenLinesReadBackAsTheSameEvents) {
    const std::vector<ScriptEvent> events = {
        {0, Kind::KeyDown, SDLK_SPACE, 0, 0, 0},
        {16.667, Kind::KeyUp, SDLK_SPACE, 0, 0, 0},
        {1000, Kind::KeyDown, SDLK_RETURN, 0, 0, 0},
        {1200.5, Kind::TouchDown, SDLK_UNKNOWN, 0, 640.25f, 360.5f},
        {1300, Kind::TouchMove, SDLK_UNKNOWN, 0, 700, 100},
        {1400, Kind::TouchUp, SDLK_UNKNOWN, 0, 700, 100},
        {1500, Kind::Wheel, SDLK_UNKNOWN, 0, 640, 300.5f, -2},
        {1600, Kind::Text, SDLK_UNKNOWN, 0, 0, 0, 0, "\u00F6"},
        // Bytes that would end the word or start a comment, and the backslash, are escaped.
        {1700, Kind::Text, SDLK_UNKNOWN, 0, 0, 0, 0, "a b#c\\d\te\x7f\u00E9"},
        // The ends of what each field holds are written whole.
        {1800, Kind::TouchDown, SDLK_UNKNOWN, 1000000, -3.4e38f, 3.4e38f},
        {1900, Kind::Wheel, SDLK_UNKNOWN, 0, -3.4e38f, 3.4e38f, -3.4e38f},
        {1e12, Kind::KeyUp, SDLK_F12, 0, 0, 0},
        // Keys whose names hold a comment's '#' or a backslash.
        {1e12, Kind::KeyDown, SDLK_HASH, 0, 0, 0},
        {1e12, Kind::KeyDown, SDLK_KP_HASH, 0, 0, 0},
        {1e12, Kind::KeyDown, SDLK_BACKSLASH, 0, 0, 0},
    };
    std::string text;
    for (const ScriptEvent& e : events) {
        text += InputScript::format(e) + "\n";
    }
    EXPECT_EQ(InputScript::format(events[2]), "1000 key down Return");
    EXPECT_EQ(InputScript::format(events[7]), "1600 text \u00F6");
    EXPECT_EQ(InputScript::format(events[8]), "1700 text a\\x20b\\x23c\\x5Cd\\x09e\\x7F\u00E9");
    EXPECT_EQ(InputScript::format(events[13]), "1000000000000 key down Keypad \\x23");
    std::string error;
    const auto back = InputScript::parse(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, events);
}

} // namespace
