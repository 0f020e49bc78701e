// Helpers for tests that read a node tree: find a node by a path of names, and print a tree
// (kind-neutral: names, tags, z, position, size, visibility, opacity) for failure messages.
#pragma once

#include <string>

namespace engine {
class Node;
}

namespace testing_support {

// Follows "a/b/c" from `root` through direct children by name (the first match at each
// step); null when a step is missing. An empty path is `root` itself.
engine::Node* findNodeByPath(engine::Node* root, const std::string& path);

// One line per node, indented by depth:
//   name #tag z=0 pos=(x,y) size=(w,h) [hidden] [opacity=o] [running] [paused]
std::string dumpNodeTree(const engine::Node& root);

} // namespace testing_support
