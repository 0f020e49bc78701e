// The scene-file reader and its layout pass on any JSON text.
#include "engine/core/memory/AutoreleasePool.h"
#include "engine/ui/scene/SceneFileLoader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (engine::Node* root = engine::SceneFileLoader::createNodeFromJson(text, "fuzz.csb")) {
        root->setContentSize(engine::Size(1280, 720));
        engine::SceneFileLoader::doLayout(root);
    }
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
