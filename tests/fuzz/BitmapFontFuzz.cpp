// The BMFont text reader, and the glyph and kerning lookups a label makes.
#include "engine/ui/labels/BMFontConfiguration.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto font = engine::BMFontConfiguration::parse(text, "fuzz.fnt")) {
        for (uint32_t c : {uint32_t('0'), uint32_t('9'), uint32_t(' '), 0x4E00u}) {
            (void)font->glyph(c);
            (void)font->kerning(c, '1');
        }
    }
    return 0;
}
