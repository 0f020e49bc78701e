// Sends real X key events through XTest from a process of its own, at known times, for the input
// stamp measurement (input_stamps.sh): each press and release of a key, apart by a random wait,
// printed with the time it was sent on CLOCK_MONOTONIC (the clock the game stamps on).
// Usage: bench_xtest_sender [COUNT [KEY [SEED]]]   (DISPLAY must name the server)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace {

double monotonicMs() {
    using Ms = std::chrono::duration<double, std::milli>;
    return Ms(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string keyName = argc > 2 ? argv[2] : "d";
    const unsigned seed = argc > 3 ? unsigned(std::atoi(argv[3])) : 23u;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bench_xtest_sender: cannot open the display\n");
        return 1;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "bench_xtest_sender: the server has no XTest\n");
        return 1;
    }
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(keyName.c_str()));
    if (key == 0) {
        std::fprintf(stderr, "bench_xtest_sender: no key %s\n", keyName.c_str());
        return 1;
    }
    // Keys go to the window under the pointer when no window manager sets the focus.
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(display, screen, DisplayWidth(display, screen) / 2,
                         DisplayHeight(display, screen) / 2, CurrentTime);
    XSync(display, False);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> wait(9.0, 47.0); // ms, across frame phases
    for (int i = 0; i < count; ++i) {
        for (const bool down : {true, false}) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait(random)));
            const double sent = monotonicMs();
            XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime);
            XSync(display, False); // handled by the server (and stamped) when this returns
            const double handled = monotonicMs();
            std::printf("%s %.3f %.3f\n", down ? "down" : "up", sent, handled);
        }
    }
    std::fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
