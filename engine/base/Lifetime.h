// The engine's one lifetime: every service made on first use registers here, and
// engine::shutdown() tears them all down, newest first.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Services of every layer (the engine's caches and stores, the game's singletons) call add()
// when they are made. A service that needs another reaches it while it is being made, so the
// one it needs was made earlier and is torn down later. Engine thread only.
class Lifetime {
public:
    using Teardown = std::function<void()>;

    // Records a service just made. Its teardown returns it to the state before it was made
    // (destroys it, or empties a process-wide object) and runs at the next tearDownAll().
    static void add(std::string name, Teardown teardown);
    // Forgets the service of that name without running its teardown, for a service destroyed on
    // its own (a test's destroyInstance()).
    static void remove(const std::string& name);
    // Runs every recorded teardown, newest first, and forgets them. A service made again while
    // this runs (by another's teardown) is torn down too before this returns.
    static void tearDownAll();
    // The names of the live services, oldest first.
    static std::vector<std::string> live();
};

} // namespace engine
