// Per-frame updates and interval callbacks.
#include "engine/core/director/Scheduler.h"

#include "engine/core/actions/ActionInterval.h"

#include <algorithm>
#include <cassert>

namespace engine {

struct Scheduler::UpdateEntry {
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool removed = false;
    uint64_t serial = 0; // update during which it was added; it skips that one
    Callback callback;
};

struct Scheduler::Timer {
    void* target = nullptr;
    std::string key;
    Callback callback;
    double interval = 0.0;
    double delay = 0.0;
    double elapsed = 0.0; // since the previous call (or since scheduling)
    unsigned repeat = 0;  // calls left after the next one
    bool forever = true;
    bool delayPending = false; // the first call waits for `delay` instead of `interval`
    bool paused = false;
    bool removed = false;
    uint64_t serial = 0;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler::UpdateEntry* Scheduler::findUpdate(const void* target) const {
    for (const auto& e : m_updates) {
        if (e->target == target && !e->removed) {
            return e.get();
        }
    }
    for (const auto& e : m_updatesAdded) {
        if (e->target == target && !e->removed) {
            return e.get();
        }
    }
    return nullptr;
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, const void* target) const {
    for (const auto& t : m_timers) {
        if (t->target == target && !t->removed && t->key == key) {
            return t.get();
        }
    }
    return nullptr;
}

void Scheduler::insertUpdate(std::unique_ptr<UpdateEntry> entry) {
    auto it = std::upper_bound(
        m_updates.begin(), m_updates.end(), entry->priority,
        [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
    m_updates.insert(it, std::move(entry));
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback callback) {
    if (UpdateEntry* existing = findUpdate(target)) {
        if (existing->priority == priority) {
            return;
        }
        // A new priority: re-insert in its place.
        existing->removed = true;
        m_needsPurge = true;
        if (!m_updating) {
            purge();
        }
    }
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused || isTargetPaused(target);
    entry->serial = m_serial;
    entry->callback = std::move(callback);
    if (m_updating) {
        m_updatesAdded.push_back(std::move(entry));
    } else {
        insertUpdate(std::move(entry));
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto* list : {&m_updates, &m_updatesAdded}) {
        for (auto& e : *list) {
            if (e->target == target && !e->removed) {
                e->removed = true;
                m_needsPurge = true;
            }
        }
    }
    if (!m_updating) {
        purge();
    }
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    assert(callback && "Scheduler::schedule: the callback is empty");
    const double seconds = interval > 0.0f ? interval : 0.0;
    if (Timer* existing = findTimer(key, target)) {
        existing->interval = seconds;
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    timer->interval = seconds;
    timer->delay = delay > 0.0f ? delay : 0.0;
    timer->delayPending = delay > 0.0f;
    timer->forever = repeat == REPEAT_FOREVER;
    timer->repeat = repeat;
    timer->paused = paused || isTargetPaused(target);
    timer->serial = m_serial;
    m_timers.push_back(std::move(timer));
}

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(callback), target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Timer* t = findTimer(key, target)) {
        t->removed = true;
        m_needsPurge = true;
        if (!m_updating) {
            purge();
        }
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto& t : m_timers) {
        if (t->target == target && !t->removed) {
            t->removed = true;
            m_needsPurge = true;
        }
    }
    unscheduleUpdate(target);
    std::erase(m_pausedTargets, target);
}

void Scheduler::unscheduleAll() {
    for (auto& t : m_timers) {
        t->removed = true;
    }
    for (auto* list : {&m_updates, &m_updatesAdded}) {
        for (auto& e : *list) {
            e->removed = true;
        }
    }
    m_pausedTargets.clear();
    m_needsPurge = true;
    if (!m_updating) {
        purge();
    }
}

void Scheduler::pauseTarget(void* target) {
    if (!isTargetPaused(target)) {
        m_pausedTargets.push_back(target);
    }
    for (auto& t : m_timers) {
        if (t->target == target) {
            t->paused = true;
        }
    }
    for (auto* list : {&m_updates, &m_updatesAdded}) {
        for (auto& e : *list) {
            if (e->target == target) {
                e->paused = true;
            }
        }
    }
}

void Scheduler::resumeTarget(void* target) {
    std::erase(m_pausedTargets, target);
    for (auto& t : m_timers) {
        if (t->target == target) {
            t->paused = false;
        }
    }
    for (auto* list : {&m_updates, &m_updatesAdded}) {
        for (auto& e : *list) {
            if (e->target == target) {
                e->paused = false;
            }
        }
    }
}

bool Scheduler::isTargetPaused(const void* target) const {
    return std::find(m_pausedTargets.begin(), m_pausedTargets.end(), target) !=
           m_pausedTargets.end();
}

std::size_t Scheduler::getTimerCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_timers.begin(), m_timers.end(), [](const auto& t) { return !t->removed; }));
}

std::size_t Scheduler::getUpdateCount() const {
    auto live = [](const auto& e) { return !e->removed; };
    return static_cast<std::size_t>(
        std::count_if(m_updates.begin(), m_updates.end(), live) +
        std::count_if(m_updatesAdded.begin(), m_updatesAdded.end(), live));
}

void Scheduler::update(float dtIn) {
    const double dt = static_cast<double>(dtIn > 0.0f ? dtIn : 0.0f) * m_timeScale;
    const float dtf = static_cast<float>(dt);
    m_updating = true;
    ++m_serial;

    // Index loops: callbacks may add entries (appended, skipped this time) or mark removals.
    for (std::size_t i = 0; i < m_updates.size(); ++i) {
        UpdateEntry& e = *m_updates[i];
        if (!e.removed && !e.paused && e.serial != m_serial) {
            e.callback(dtf);
        }
    }

    const std::size_t timerCount = m_timers.size();
    for (std::size_t i = 0; i < timerCount; ++i) {
        Timer* t = m_timers[i].get();
        if (t->removed || t->paused || t->serial == m_serial) {
            continue;
        }
        t->elapsed += dt;
        if (t->interval <= 0.0 && !t->delayPending) {
            // Every frame.
            const float sinceLast = static_cast<float>(t->elapsed);
            t->elapsed = 0.0;
            const bool last = !t->forever && t->repeat == 0;
            if (!t->forever && t->repeat > 0) {
                --t->repeat;
            }
            if (last) {
                t->removed = true;
                m_needsPurge = true;
            }
            t->callback(sinceLast);
            continue;
        }
        // Catch up: one call per whole period that has passed, each given that period.
        while (!t->removed && !t->paused) {
            const double period = t->delayPending ? t->delay : t->interval;
            if (t->elapsed + ActionInterval::TIME_EPSILON < period) {
                break;
            }
            t->elapsed = std::max(0.0, t->elapsed - period);
            t->delayPending = false;
            const bool last = !t->forever && t->repeat == 0;
            if (!t->forever && t->repeat > 0) {
                --t->repeat;
            }
            if (last) {
                t->removed = true;
                m_needsPurge = true;
            }
            t->callback(static_cast<float>(period));
            if (t->interval <= 0.0) {
                break; // a delayed per-frame timer: once per frame from now on
            }
        }
    }

    m_updating = false;
    if (!m_updatesAdded.empty()) {
        for (auto& e : m_updatesAdded) {
            insertUpdate(std::move(e));
        }
        m_updatesAdded.clear();
    }
    if (m_needsPurge) {
        purge();
    }
}

void Scheduler::purge() {
    m_needsPurge = false;
    // Moved out first and destroyed last: a callback's captures may own a node whose
    // destructor calls back into the scheduler.
    std::vector<std::unique_ptr<Timer>> deadTimers;
    std::vector<std::unique_ptr<UpdateEntry>> deadUpdates;
    std::erase_if(m_timers, [&](auto& t) {
        if (t->removed) {
            deadTimers.push_back(std::move(t));
            return true;
        }
        return false;
    });
    for (auto* list : {&m_updates, &m_updatesAdded}) {
        std::erase_if(*list, [&](auto& e) {
            if (e->removed) {
                deadUpdates.push_back(std::move(e));
                return true;
            }
            return false;
        });
    }
}

} // namespace engine
