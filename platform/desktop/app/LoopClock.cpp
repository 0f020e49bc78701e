// The system's steady clock for the frame loop.
#include "platform/desktop/app/LoopClock.h"

#include "engine/core/events/EventClock.h"

#include <chrono>
#include <thread>

namespace desktop {

namespace {

class SteadyClock final : public LoopClock {
public:
    double nowMs() override { return engine::EventClock::steadyMs(); }
    void sleepUntilMs(double ms) override {
        using Clock = std::chrono::steady_clock;
        const auto at = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(ms)));
        std::this_thread::sleep_until(at);
    }
    bool isSteady() const override { return true; }
};

} // namespace

std::shared_ptr<LoopClock> LoopClock::steady() {
    return std::make_shared<SteadyClock>();
}

} // namespace desktop
