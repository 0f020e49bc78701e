// The property-list reader and the rectangle and point strings of sprite sheets.
#include "engine/ui/textures/PlistValue.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void walk(const engine::PlistValue& v, int depth) {
    (void)v.asNumber();
    (void)v.asBool();
    if (const auto text = v.asString()) {
        (void)engine::parsePlistNumbers(*text, 2);
        (void)engine::parsePlistNumbers(*text, 4);
    }
    if (depth > 64) {
        return;
    }
    for (const auto& [key, child] : v.dict()) {
        walk(child, depth + 1);
    }
    for (const auto& child : v.array()) {
        walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto root = engine::PlistValue::parse(text, "fuzz.plist")) {
        walk(*root, 0);
    }
    return 0;
}
