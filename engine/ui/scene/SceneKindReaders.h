// One reader per node kind of a scene file, found by the kind's name.
#pragma once

#include <string>

namespace engine {
class Node;
}

namespace engine::scene_file {

class Fields;

// How one kind is read.
struct KindReader {
    // Makes the node from the kind's own fields (the common ones, such as name, position and
    // children, are the loader's). Null when the node cannot be made.
    Node* (*read)(const Fields& fields);
    // The kind sizes itself (a text area, or the size of its text): the common "size" field is
    // not applied as its content size.
    bool sizesItself;
};

// The reader of `kind`, or null for a kind no reader knows.
const KindReader* findKindReader(const std::string& kind);

} // namespace engine::scene_file
