// Time-driven callbacks: per-frame updates ordered by priority and interval callbacks keyed by
// (target, key). Time is only what update(dt) is given. Callbacks may schedule, unschedule and
// remove nodes while the scheduler runs: an entry added during an update first runs on the
// next one; an entry removed during an update is not called again.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = std::numeric_limits<unsigned>::max();
    // The action manager's update priority: before every other update.
    static constexpr int PRIORITY_SYSTEM = std::numeric_limits<int>::min();

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Calls `callback(dt)` once per update for `target`, lower priorities first, equal ones in
    // the order scheduled. Scheduling an update for a target that has one changes its priority.
    void scheduleUpdate(void* target, int priority, bool paused, Callback callback);
    void unscheduleUpdate(void* target);

    // Calls `callback` every `interval` seconds (0 = every update) `repeat` more times after
    // the first (REPEAT_FOREVER = no end); the first call `delay` seconds from now when
    // delay > 0, else one interval from now. Several calls per update catch up with a long
    // frame. The callback receives the seconds since its previous call (or since scheduling).
    // If (target, key) exists, only its interval changes.
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(Callback callback, void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    // Every callback and the update of `target`.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    // A paused target's updates and callbacks are skipped (their time does not advance).
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    // Scales every dt given to callbacks (1 = real time).
    void setTimeScale(float scale) { m_timeScale = scale; }
    float getTimeScale() const { return m_timeScale; }

    // Runs one step: updates in priority order, then interval callbacks in scheduling order.
    void update(float dt);

    // Number of live callbacks and updates (for tests and diagnostics).
    std::size_t getTimerCount() const;
    std::size_t getUpdateCount() const;

private:
    struct UpdateEntry;
    struct Timer;

    UpdateEntry* findUpdate(const void* target) const;
    Timer* findTimer(const std::string& key, const void* target) const;
    void insertUpdate(std::unique_ptr<UpdateEntry> entry);
    void purge();

    std::vector<std::unique_ptr<UpdateEntry>> m_updates;      // ordered by priority, then arrival
    std::vector<std::unique_ptr<UpdateEntry>> m_updatesAdded; // added while updating
    std::vector<std::unique_ptr<Timer>> m_timers;             // in scheduling order
    std::vector<void*> m_pausedTargets;
    float m_timeScale = 1.0f;
    uint64_t m_serial = 0;
    bool m_updating = false;
    bool m_needsPurge = false;
};

} // namespace engine
