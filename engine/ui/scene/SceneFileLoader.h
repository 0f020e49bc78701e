// Loads our JSON scene files (".csb", docs/formats.md) into node trees, and runs their layout
// pass.
#pragma once

#include "engine/core/nodes/Node.h"

#include <string>

namespace engine {

class SceneFileLoader {
public:
    // The tree of a scene file found through FileUtils, autoreleased. Null, with an error
    // line, when the file is missing, is not JSON or has no valid "root"; a bad field or an
    // unknown kind inside the tree is logged and loaded as well as it can be (defaults, or a
    // plain container keeping its children).
    static Node* createNode(const std::string& file);
    // The same from JSON text; `what` names the source in error lines, and image files named
    // in it are looked up beside `what` first when it is a full path.
    static Node* createNodeFromJson(const std::string& json, const std::string& what);

    // The layout pass (docs/formats.md): applies every node's percent and margin rules
    // against its parent's content size, parents before children. Call it after giving the
    // root its final content size (normally the visible size). Safe to run again.
    static void doLayout(Node* root);
};

// The layout pass of scene-file nodes (SceneFileLoader::doLayout).
inline void doLayout(Node* root) {
    SceneFileLoader::doLayout(root);
}

} // namespace engine
