// UTF-8 decoding, character counts and a small case fold for Latin, Greek and Cyrillic.
#include "engine/base/Utf8Text.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

// Base letters of U+00C0..U+00FF and U+0100..U+017F ('-' for none: ligatures, eth, thorn,
// sharp s, the multiplication and division signs, kra, eng, 'n).
constexpr std::string_view kLatin1Base = "aaaaaa-ceeeeiiii-nooooo-ouuuuy--"
                                         "aaaaaa-ceeeeiiii-nooooo-ouuuuy-y";
constexpr std::string_view kExtendedABase =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii--jjkk-"
    "llllllllllnnnnnn---oooooo--rrrrrrssssssssttttttuuuuuuuuuuuu"
    "wwyyyzzzzzzs";
static_assert(kLatin1Base.size() == 64);
static_assert(kExtendedABase.size() == 128);

// Bytes that are not valid UTF-8 decode to a value no character has, one per byte, so that
// they still match only themselves.
constexpr char32_t kStrayByte = 0x110000;

char32_t fold(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 0x20;
    }
    if (c < 0xC0) {
        return c;
    }
    if (c <= 0xDE) {
        return c == 0xD7 ? c : c + 0x20; // not the multiplication sign
    }
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) {
            return 'i'; // capital I with dot above
        }
        if (c == 0x178) {
            return 0xFF; // capital Y with diaeresis
        }
        if (c == 0x17F) {
            return 's'; // long s
        }
        // Pairs of capital and small letter: capitals even up to U+0137, odd from U+0139 to
        // U+0148, even from U+014A to U+0177, odd from U+0179. U+0131, U+0138, U+0149 are
        // small letters without a capital here.
        if (c <= 0x137 || (c >= 0x14A && c <= 0x177)) {
            return c == 0x131 ? c : (c | 1);
        }
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            return (c & 1) != 0 ? c + 1 : c;
        }
        return c;
    }
    if (c >= 0x386 && c <= 0x3A9) { // Greek capitals, the tonos ones first
        if (c == 0x386) {
            return 0x3AC;
        }
        if (c >= 0x388 && c <= 0x38A) {
            return c + 0x25;
        }
        if (c == 0x38C) {
            return 0x3CC;
        }
        if (c == 0x38E || c == 0x38F) {
            return c + 0x3F;
        }
        return c >= 0x391 && c != 0x3A2 ? c + 0x20 : c;
    }
    if (c == 0x3C2) {
        return 0x3C3; // final sigma
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50; // Cyrillic Ѐ..Џ
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20; // Cyrillic А..Я
    }
    return c;
}

// The base letter of a folded Latin letter with a diacritic; the letter itself otherwise.
char32_t baseLetter(char32_t c) {
    char base = '-';
    if (c >= 0xC0 && c <= 0xFF) {
        base = kLatin1Base[c - 0xC0];
    } else if (c >= 0x100 && c <= 0x17F) {
        base = kExtendedABase[c - 0x100];
    }
    return base == '-' ? c : char32_t(base);
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The folded characters of `text`; a stray byte becomes kStrayByte + its value.
std::vector<char32_t> foldedCharacters(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Decode(text, i, cp);
        out.push_back(n == 0 ? kStrayByte + static_cast<unsigned char>(text[i]) : fold(cp));
        i += n == 0 ? 1 : n;
    }
    return out;
}

} // namespace

std::size_t utf8Decode(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Decode(text, i, cp);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        char32_t cp = 0;
        const std::size_t n = utf8Decode(text, i, cp);
        i += n == 0 ? 1 : n;
    }
    return count;
}

std::string utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < count && i < text.size(); ++k) {
        char32_t cp = 0;
        const std::size_t n = utf8Decode(text, i, cp);
        i += n == 0 ? 1 : n;
    }
    return std::string(text.substr(0, i));
}

std::string utf8DropLast(std::string_view text) {
    if (text.empty()) {
        return "";
    }
    // The last character starts at most 3 bytes before the end; a sequence that does not reach
    // the end exactly is not it, and the last byte alone goes.
    for (std::size_t back = std::min<std::size_t>(4, text.size()); back > 1; --back) {
        char32_t cp = 0;
        const std::size_t start = text.size() - back;
        if (utf8Decode(text, start, cp) == back) {
            return std::string(text.substr(0, start));
        }
    }
    return std::string(text.substr(0, text.size() - 1));
}

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Decode(text, i, cp);
        if (n == 0) {
            out += text[i++];
            continue;
        }
        append(out, fold(cp));
        i += n;
    }
    return out;
}

bool containsCaseless(std::string_view text, std::string_view needle) {
    const std::vector<char32_t> hay = foldedCharacters(text);
    const std::vector<char32_t> want = foldedCharacters(needle);
    if (want.size() > hay.size()) {
        return false;
    }
    const auto same = [](char32_t h, char32_t w) {
        return h == w || (w < 0x80 && baseLetter(h) == w);
    };
    for (std::size_t at = 0; at + want.size() <= hay.size(); ++at) {
        std::size_t k = 0;
        while (k < want.size() && same(hay[at + k], want[k])) {
            ++k;
        }
        if (k == want.size()) {
            return true;
        }
    }
    return false;
}

} // namespace engine
