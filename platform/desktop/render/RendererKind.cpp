// Renderer names of the command line.
#include "platform/desktop/render/RendererKind.h"

namespace desktop {

// Turns renderer names into RendererKind values and back. Matching is exact and case-sensitive, so
// "GLES" returns false and the caller's value stays as it was.
bool parseRendererKind(const std::string& name, RendererKind& kind) {
    if (name == "gles") {
        kind = RendererKind::Gles;
        return true;
    }
    if (name == "software") {
        kind = RendererKind::Software;
        return true;
    }
    return false;
}

const char* rendererKindName(RendererKind kind) {
    return kind == RendererKind::Gles ? "gles" : "software";
}

} // namespace desktop
