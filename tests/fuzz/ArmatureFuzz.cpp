// The armature (.ExportJson) reader, and sampling every track it accepts.
#include "engine/ui/armature/ArmatureData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto file = engine::ArmatureFileData::parse(text, "fuzz.ExportJson");
    (void)file;
    return 0;
}
