// What the game implements to be told about the life of the application. Called by the
// platform through Application, on the main thread.
#pragma once

namespace engine {

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Before the view exists: request the rendering context (View::setGLContextAttrs).
    virtual void initGLContextAttrs() {}
    // Once, after start-up. Returning false ends the application.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

} // namespace engine
