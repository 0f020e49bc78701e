// The application shell.
#include "engine/core/director/Application.h"

#include "engine/base/Log.h"
#include "engine/core/director/ApplicationDelegate.h"

namespace engine {

Application& Application::getInstance() {
    static Application* application = new Application();
    return *application;
}

bool Application::launch() {
    if (m_delegate == nullptr) {
        logError("Application: no delegate to launch");
        return false;
    }
    m_background = false;
    m_delegate->initGLContextAttrs();
    return m_delegate->applicationDidFinishLaunching();
}

void Application::enterBackground() {
    if (m_background) {
        return;
    }
    m_background = true;
    if (m_delegate != nullptr) {
        m_delegate->applicationDidEnterBackground();
    }
}

void Application::enterForeground() {
    if (!m_background) {
        return;
    }
    m_background = false;
    if (m_delegate != nullptr) {
        m_delegate->applicationWillEnterForeground();
    }
}

} // namespace engine
