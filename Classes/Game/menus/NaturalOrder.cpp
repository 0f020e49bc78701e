// Natural order of song titles.
#include "Classes/Game/menus/NaturalOrder.h"

#include <cstddef>

namespace {

// Decides which of two song titles comes first. naturalLess cuts both titles down to their keys
// with sortKey, compareNatural walks the keys side by side, and a tie is settled by the bytes of
// the full titles. The keys are views into the caller's text, so that text must outlive what
// naturalSortKey returns.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// `title` without leading spaces and without a leading article and the spaces after it.
std::string_view sortKey(std::string_view title) {
    auto skipSpaces = [](std::string_view s) {
        std::size_t i = 0;
        while (i < s.size() && s[i] == ' ') {
            ++i;
        }
        return s.substr(i);
    };
    title = skipSpaces(title);
    // The articles include their space, so "Anthem" is not cut. Only one is dropped: "The A Team"
    // sorts as "A Team".
    for (std::string_view article : {"the ", "a ", "an "}) {
        if (title.size() > article.size()) {
            bool same = true;
            for (std::size_t i = 0; i < article.size() && same; ++i) {
                same = lower(title[i]) == article[i];
            }
            if (same) {
                const std::string_view rest = skipSpaces(title.substr(article.size()));
                // A title made up of just an article and spaces keeps the article, so its key does
                // not become empty.
                if (!rest.empty()) {
                    return rest;
                }
            }
        }
    }
    return title;
}

// <0, 0 or >0 as `a` sorts before, with or after `b`.
int compareNatural(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ie = i;
            std::size_t je = j;
            while (ie < a.size() && isDigit(a[ie])) {
                ++ie;
            }
            while (je < b.size() && isDigit(b[je])) {
                ++je;
            }
            // Compare the values without converting them: leading zeros off, then the length,
            // then the digits.
            std::size_t is = i;
            std::size_t js = j;
            // Stops before the last digit, so "000" still compares as "0".
            while (is + 1 < ie && a[is] == '0') {
                ++is;
            }
            while (js + 1 < je && b[js] == '0') {
                ++js;
            }
            // Without leading zeros, more digits mean a larger value: "007" becomes "7" and comes
            // before "12".
            if (ie - is != je - js) {
                return ie - is < je - js ? -1 : 1;
            }
            for (std::size_t k = 0; k < ie - is; ++k) {
                if (a[is + k] != b[js + k]) {
                    return a[is + k] < b[js + k] ? -1 : 1;
                }
            }
            // Decided here, before the rest of the title is looked at: "2 b" comes before "02 a".
            if (ie - i != je - j) {
                return ie - i < je - j ? -1 : 1;
            }
            i = ie;
            j = je;
            continue;
        }
        // Unsigned, so that bytes from 0x80 up sort after ASCII whether or not char is signed.
        const unsigned char ca = static_cast<unsigned char>(lower(a[i]));
        const unsigned char cb = static_cast<unsigned char>(lower(b[j]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // One key is the beginning of the other, and the shorter goes first: "Run" before "Runaway".
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    return 0;
}

} // namespace

std::string_view naturalSortKey(std::string_view title) {
    return sortKey(title);
}

bool naturalLess(std::string_view a, std::string_view b) {
    const int order = compareNatural(sortKey(a), sortKey(b));
    // "The Wall" and "Wall" have equal keys, so their bytes decide and "The Wall" comes first.
    return order != 0 ? order < 0 : a < b;
}
