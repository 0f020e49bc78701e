// Character-wise work on UTF-8 text: decoding, counting, cutting and caseless matching.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The length of the valid UTF-8 sequence at byte `i` of `text` (1-4) and its code point in
// `cp`; 0 when the bytes there are not valid UTF-8 (overlong forms, surrogates and code points
// past U+10FFFF are not). `i` is below text.size().
std::size_t utf8Decode(std::string_view text, std::size_t i, char32_t& cp);

// True when all of `text` is valid UTF-8.
bool isValidUtf8(std::string_view text);

// The number of characters of `text`; a byte that is not part of valid UTF-8 counts as one.
std::size_t utf8Length(std::string_view text);

// The first `count` characters of `text`, never ending inside a character.
std::string utf8Prefix(std::string_view text, std::size_t count);

// `text` without its last character (a whole UTF-8 sequence, or one stray byte).
std::string utf8DropLast(std::string_view text);

// `text` folded for caseless matching: A-Z, the capitals of the Latin-1 Supplement and Latin
// Extended-A, and the basic Greek and Cyrillic capitals become small letters; final sigma
// becomes sigma, long s becomes s. Anything else, invalid bytes included, is kept as it is.
std::string foldCase(std::string_view text);

// True when `needle` occurs in `text` with case folded as foldCase() does. A Latin letter
// without a diacritic in `needle` also matches that letter with one ("bjork" is in "Björk"),
// but one with a diacritic matches only itself ("björk" is not in "Bjork"). An empty needle
// is in every text.
bool containsCaseless(std::string_view text, std::string_view needle);

} // namespace engine
