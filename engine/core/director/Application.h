// The application shell a platform drives: it holds the game's delegate and forwards the
// platform's life-cycle moments to it. Main thread only.
#pragma once

namespace engine {

class ApplicationDelegate;

class Application {
public:
    static Application& getInstance();

    // Not owned; must outlive its installation. Null removes it.
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }
    ApplicationDelegate* getDelegate() const { return m_delegate; }

    // Context request, then launch. False when there is no delegate or it reports failure.
    bool launch();
    // Each is forwarded once per change of state: a second background without a foreground
    // in between does nothing.
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return m_background; }
    // Back to the shell of a fresh process: no delegate, in the foreground (engine::shutdown).
    void reset() {
        m_delegate = nullptr;
        m_background = false;
    }

private:
    Application() = default;

    ApplicationDelegate* m_delegate = nullptr;
    bool m_background = false;
};

} // namespace engine
