// Deep copies of node trees made of engine/ui kinds (list-view items from their template).
#pragma once

#include "engine/core/nodes/Node.h"

namespace engine {

// Copies the common node state (position, anchor, content size, scale, rotation, opacity,
// colour, visibility, tag, name, z-order) of `from` onto `to`.
void copyNodeBasics(Node& to, const Node& from);

// A new autoreleased copy of `node` and its subtree: widgets through Widget::clone, sprites,
// nine-slice sprites, labels and plain nodes by their properties. A child of a kind that
// cannot be copied (an armature, a game class) is left out with a warning.
Node* cloneNode(const Node* node);

} // namespace engine
