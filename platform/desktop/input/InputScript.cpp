// Parsing and writing of input scripts.
#include "platform/desktop/input/InputScript.h"

#include "engine/base/Utf8Text.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace desktop {

namespace {

using Kind = ScriptEvent::Kind;

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) {
        return "";
    }
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The latest time a script may name: some thirty years of play, well inside the precision of a
// double's milliseconds and the width of a written time.
constexpr double kMaxMs = 1e12;

bool number(const std::string& word, double& out) {
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size() && std::isfinite(out);
}

// A number that an event keeps as a float: a finite one.
bool floatNumber(const std::string& word, float& out) {
    double v = 0;
    if (!number(word, v) || std::fabs(v) > double(FLT_MAX)) {
        return false;
    }
    out = float(v);
    return true;
}

// The first byte of `line` that no script holds: a control byte other than a tab (text writes
// them as \xHH), or DEL. -1 when none.
int controlByte(const std::string& line) {
    for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return c;
        }
    }
    return -1;
}

// Text as one word of a line: bytes that would end the word or start a comment (controls,
// space, '#', DEL) and the backslash are written as \xHH.
std::string escapedText(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '#' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// A key's name as one field of a line: its spaces stay ("Left Shift"); '#', which would start
// a comment, and the backslash are written as \xHH.
std::string escapedName(const std::string& name) {
    std::string out;
    for (const char ch : name) {
        if (ch == '#' || ch == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(ch));
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// escapedText() undone; false for a backslash not followed by x and two hex digits.
bool unescapedText(const std::string& word, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '\\') {
            out += word[i];
            continue;
        }
        const std::string hex = word.substr(i + 1, 3);
        if (hex.size() != 3 || (hex[0] != 'x' && hex[0] != 'X') ||
            !std::isxdigit(static_cast<unsigned char>(hex[1])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[2]))) {
            return false;
        }
        out += char(std::stoi(hex.substr(1), nullptr, 16));
        i += 3;
    }
    return true;
}

} // namespace

std::string InputScript::keyName(SDL_Keycode key) {
    const char* name = SDL_GetKeyName(key);
    return name != nullptr ? name : "";
}

SDL_Keycode InputScript::keyFromName(const std::string& name) {
    return name.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(name.c_str());
}

std::optional<std::vector<ScriptEvent>> InputScript::parse(const std::string& text,
                                                           std::string& error) {
    std::vector<ScriptEvent> events;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back(); // a CRLF line end
        }
        if (const int c = controlByte(line); c >= 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            return fail(std::string("a control byte (") + hex + ") is no part of a script");
        }
        const size_t hash = line.find('#');
        line = trim(hash == std::string::npos ? line : line.substr(0, hash));
        if (line.empty()) {
            continue;
        }
        std::istringstream words(line);
        std::string timeWord, device, action;
        words >> timeWord >> device >> action;
        ScriptEvent e;
        if (!number(timeWord, e.ms) || e.ms < 0 || e.ms > kMaxMs) {
            return fail("a time in ms (0 to 10^12) comes first, not \"" + timeWord + "\"");
        }
        if (!events.empty() && e.ms < events.back().ms) {
            return fail("the time goes backwards");
        }
        if (device == "key") {
            if (action != "down" && action != "up") {
                return fail("a key goes \"down\" or \"up\"");
            }
            e.kind = action == "down" ? Kind::KeyDown : Kind::KeyUp;
            std::string name;
            std::getline(words, name);
            name = trim(name);
            // A name may escape bytes as text does (the key "#" is written "\x23"); a backslash
            // that starts no escape is the key "\" itself.
            if (std::string unescaped; unescapedText(name, unescaped)) {
                name = unescaped;
            }
            e.key = keyFromName(name);
            // Only a key that is written back under a name of the same key, one without
            // control characters (SDL names such a code by the character itself): a recorded
            // script reads back as it was played.
            if (e.key == SDLK_UNKNOWN || controlByte(keyName(e.key)) >= 0 ||
                keyFromName(keyName(e.key)) != e.key) {
                return fail("unknown key \"" + name + "\"");
            }
        } else if (device == "touch") {
            if (action == "down") {
                e.kind = Kind::TouchDown;
            } else if (action == "move") {
                e.kind = Kind::TouchMove;
            } else if (action == "up") {
                e.kind = Kind::TouchUp;
            } else {
                return fail("a touch goes \"down\", \"move\" or \"up\"");
            }
            std::string id, x, y, extra;
            words >> id >> x >> y >> extra;
            double vid = 0;
            if (!number(id, vid) || vid < 0 || vid != std::floor(vid) || vid > 1e6 ||
                !floatNumber(x, e.x) || !floatNumber(y, e.y) || !extra.empty()) {
                return fail("a touch needs an id (0 or more) and x y in design points");
            }
            e.id = int(vid);
        } else if (device == "wheel") {
            // "wheel X Y STEPS": the words after the time are x, y and the notches.
            std::string y, steps, extra;
            words >> y >> steps >> extra;
            if (!floatNumber(action, e.x) || !floatNumber(y, e.y) || !floatNumber(steps, e.steps) ||
                !extra.empty()) {
                return fail("the wheel needs x y in design points and its notches");
            }
            e.kind = Kind::Wheel;
        } else if (device == "text") {
            // "text WORD": the typed text, one word with \xHH for a byte such as a space.
            std::string extra;
            words >> extra;
            if (action.empty() || !extra.empty()) {
                return fail("text is one word (write a space as \\x20)");
            }
            if (!unescapedText(action, e.text)) {
                return fail("a backslash in text starts \\xHH (two hex digits)");
            }
            if (!engine::isValidUtf8(e.text)) {
                return fail("text is UTF-8");
            }
            e.kind = Kind::Text;
        } else {
            return fail("\"key\", \"touch\", \"wheel\" or \"text\" follows the time, not \"" +
                        device + "\"");
        }
        events.push_back(e);
    }
    return events;
}

std::optional<std::vector<ScriptEvent>> InputScript::load(const std::string& path,
                                                          std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto events = parse(text.str(), error);
    if (!events) {
        error = path + ": " + error;
    }
    return events;
}

std::string InputScript::format(const ScriptEvent& e) {
    char time[48]; // up to 10^12 ms: 13 digits and 3 decimals
    std::snprintf(time, sizeof time, "%.3f", e.ms);
    // Whole milliseconds are written without decimals.
    std::string t = time;
    while (t.back() == '0') {
        t.pop_back();
    }
    if (t.back() == '.') {
        t.pop_back();
    }
    char rest[160]; // floats up to 3.4e38 written whole
    switch (e.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp:
        return t + " key " + (e.kind == Kind::KeyDown ? "down " : "up ") +
               escapedName(keyName(e.key));
    case Kind::Text:
        return t + " text " + escapedText(e.text);
    case Kind::Wheel:
        std::snprintf(rest, sizeof rest, " wheel %.2f %.2f %g", double(e.x), double(e.y),
                      double(e.steps));
        return t + rest;
    case Kind::TouchDown:
    case Kind::TouchMove:
    case Kind::TouchUp:
        std::snprintf(rest, sizeof rest, " %d %.2f %.2f", e.id, double(e.x), double(e.y));
        return t + " touch " +
               (e.kind == Kind::TouchDown   ? "down"
                : e.kind == Kind::TouchMove ? "move"
                                            : "up") +
               rest;
    }
    return t;
}

} // namespace desktop
