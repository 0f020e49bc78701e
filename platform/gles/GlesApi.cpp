// Loading the GLES 2 entry points.
#include "platform/gles/GlesApi.h"

namespace gles {

// Fills the function table through the caller's loader and reads the context's version string.
// load() stops at the first name the loader returns null for, leaving the earlier pointers set and
// the later ones untouched.
bool GlesApi::load(GetProcAddress getProcAddress, std::string* missing) {
    if (getProcAddress == nullptr) {
        if (missing != nullptr) {
            *missing = "(no loader)";
        }
        return false;
    }
#define FALLBEAT_GLES_LOAD(name)                                                                   \
    name = reinterpret_cast<decltype(name)>(getProcAddress("gl" #name));                           \
    if (name == nullptr) {                                                                         \
        if (missing != nullptr) {                                                                  \
            *missing = "gl" #name;                                                                 \
        }                                                                                          \
        return false;                                                                              \
    }
    // Expands to one lookup per listed name: Clear is loaded from "glClear" and cast to the
    // member's own type.
    FALLBEAT_GLES_FUNCTIONS(FALLBEAT_GLES_LOAD)
#undef FALLBEAT_GLES_LOAD
    return true;
}

std::string GlesApi::version() const {
    if (GetString == nullptr) {
        return {};
    }
    // GetString returns null when it fails, and a std::string must not be built from null.
    const auto* text = reinterpret_cast<const char*>(GetString(GL_VERSION));
    return text != nullptr ? text : "";
}

} // namespace gles
