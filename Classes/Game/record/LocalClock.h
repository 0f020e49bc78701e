// The game's one seam for the wall clock: a replaceable time source, broken down into the
// device's local time by the C library.
#pragma once

#include <ctime>
#include <functional>

class LocalClock {
public:
    // Returns seconds since the epoch, like std::time.
    using Source = std::function<std::time_t()>;

    // The current time from the installed source (std::time unless replaced).
    static std::time_t now();
    // The current time in the process's local time zone, as localtime_r gives it (tm_year counts
    // from 1900, tm_mon from 0).
    static std::tm localNow();
    // Installs a source (tests) and returns the previous one; an empty source restores std::time.
    // Engine thread only.
    static Source setSource(Source source);
};
