// The settings store's reader (and a flush after it) on any file.
#include "engine/storage/UserDefault.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string file = fuzz::path(engine::UserDefault::kDefaultFileName);
    fuzz::writeFile(file, data, size);
    engine::UserDefault::destroyInstance();
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setStorePath(file);
    (void)store->getIntegerForKey("lifeCount");
    (void)store->getStringForKey("refillTime");
    (void)store->getDoubleForKey("fallbeat.audioOffsetMs");
    store->setIntegerForKey("goldCount", int(size));
    store->flush();
    engine::UserDefault::destroyInstance();
    fuzz::clearFolder();
    return 0;
}
