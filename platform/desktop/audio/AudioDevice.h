// What drives the mixer: a real sound card, a null device running in real time, or the virtual
// clock of a headless run.
#pragma once

#include <memory>
#include <string>

namespace media {
class Mixer;
}

namespace desktop {

// The device pulls the mixer (not owned; it must outlive the device). Main thread for every
// method; a real or null device pulls from its own thread between start() and stop().
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The measured output latency in seconds (already given to the mixer).
    virtual double latency() const = 0;
    virtual std::string name() const = 0;
    // Headless runs: pulls the frames of `seconds` more of virtual time. Real devices ignore it.
    virtual void advance(double seconds) { (void)seconds; }

    // The SDL device when one opens (SDL's audio subsystem initialised here), else a null
    // device in real time, with a log line saying why.
    static std::unique_ptr<AudioDevice> openBest(media::Mixer& mixer);
};

} // namespace desktop
