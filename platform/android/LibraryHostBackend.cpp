// Host lookups: the library's own methods first, then the host's.
#include "platform/android/LibraryHostBackend.h"

namespace android_app {

std::unique_ptr<engine::HostMethod>
LibraryHostBackend::findStaticMethod(const std::string& classPath, const std::string& name,
                                     const engine::HostSignature& signature) {
    if (m_own.size() > 0) {
        if (std::unique_ptr<engine::HostMethod> own =
                m_own.findStaticMethod(classPath, name, signature)) {
            return own;
        }
    }
    return m_host.findStaticMethod(classPath, name, signature);
}

} // namespace android_app
