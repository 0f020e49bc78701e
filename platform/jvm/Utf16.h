// Conversion between UTF-8 (our texts) and UTF-16 (Java's strings). Java's "modified UTF-8"
// encodes characters outside the Basic Multilingual Plane as two 3-byte surrogates, so texts
// cross the JNI boundary as UTF-16 instead, and emoji or other supplementary characters survive.
#pragma once

#include <string>
#include <string_view>

namespace jvm {

// Malformed input (a stray continuation byte, a truncated or overlong sequence, an encoded
// surrogate, a value above U+10FFFF) becomes U+FFFD, one per maximal bad subpart, so a bad
// byte never swallows the good characters after it.
std::u16string utf8ToUtf16(std::string_view utf8);

// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

} // namespace jvm
