// Resolves an "image reference" of the asset formats: a sprite-frame name, else an image file.
#pragma once

#include "engine/ui/textures/SpriteFrame.h"

#include <string>

namespace engine {

// The cached frame of that name, else a frame of the whole image file found through FileUtils
// (`relativeTo`, a full path, names the file that refers to it: its folder is tried first).
// Null, with an error line, when it is neither. Returns an object the caller must retain.
SpriteFrame* resolveImageReference(const std::string& reference,
                                   const std::string& relativeTo = "");

} // namespace engine
