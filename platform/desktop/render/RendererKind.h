// Which renderer draws the desktop's frames: the GPU renderer on OpenGL ES 2 (the default), or
// SDL's own renderer (software off screen; in a window, SDL's best driver), also the fallback
// when no GL context can be made.
#pragma once

#include <string>

namespace desktop {

enum class RendererKind { Gles, Software };

// "gles" or "software"; false for anything else (`kind` unchanged).
bool parseRendererKind(const std::string& name, RendererKind& kind);
const char* rendererKindName(RendererKind kind);

} // namespace desktop
