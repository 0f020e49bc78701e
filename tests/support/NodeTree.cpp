// Node-tree helpers for tests.
#include "tests/support/NodeTree.h"

#include "engine/core/nodes/Node.h"

#include <cstdio>

namespace testing_support {

engine::Node* findNodeByPath(engine::Node* root, const std::string& path) {
    engine::Node* node = root;
    std::size_t start = 0;
    while (node != nullptr && start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        node = node->getChildByName(path.substr(start, end - start));
        start = end + 1;
    }
    return node;
}

namespace {
void dump(const engine::Node& node, int depth, std::string& out) {
    char line[256];
    const engine::Vec2 p = node.getPosition();
    const engine::Size s = node.getContentSize();
    std::snprintf(line, sizeof line, "%*s%s #%d z=%d pos=(%g,%g) size=(%g,%g)", depth * 2, "",
                  node.getName().empty() ? "<unnamed>" : node.getName().c_str(), node.getTag(),
                  node.getLocalZOrder(), static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(s.width), static_cast<double>(s.height));
    out += line;
    if (!node.isVisible()) {
        out += " hidden";
    }
    if (node.getOpacity() != 255) {
        out += " opacity=" + std::to_string(node.getOpacity());
    }
    if (node.isRunning()) {
        out += " running";
    }
    if (node.isExplicitlyPaused()) {
        out += " paused";
    }
    out += '\n';
    for (const engine::Node* child : node.getChildren()) {
        dump(*child, depth + 1, out);
    }
}
} // namespace

std::string dumpNodeTree(const engine::Node& root) {
    std::string out;
    dump(root, 0, out);
    return out;
}

} // namespace testing_support
