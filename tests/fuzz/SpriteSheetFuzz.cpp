// A sprite sheet (.plist beside its texture) loaded into the sprite-frame cache.
#include "engine/core/memory/AutoreleasePool.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/textures/SpriteFrameCache.h"
#include "engine/ui/textures/TextureCache.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzz::setUp();
        fuzz::writeFile(fuzz::path("sheet.png"), fuzz::kTexturePng, sizeof fuzz::kTexturePng);
        engine::FileUtils::getInstance()->setSearchPaths({fuzz::path("")});
        return true;
    }();
    (void)ready;
    fuzz::writeFile(fuzz::path("sheet.plist"), data, size);
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    if (cache->addSpriteFramesWithFile("sheet.plist")) {
        (void)cache->getSpriteFrameByName("a.png");
    }
    cache->removeSpriteFrames();
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
