// The end of the engine's lifetime: everything the engine and the game made since start-up goes,
// and the next use starts afresh, as in a new process.
#pragma once

namespace engine {

// Ends the running scene (it exits and is released while every service is still there), drops
// listeners, actions, schedules, the view, the application's delegate and the window factory,
// then tears down every service registered with Lifetime in reverse order of its making: caches,
// the text rasterizer, the audio engine and its backend, the settings store (flushed first), the
// file lookup and the game's own singletons. The Director, the Application and the autorelease
// pool live for the process and are left empty. The host's method registrations and the log's
// sink belong to whoever installed them and stay. Idempotent; engine thread only.
void shutdown();

} // namespace engine
