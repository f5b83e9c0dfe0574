#pragma once

#include <chrono>

namespace plat {

// The waits between tries to reach a sound server that is not there: the
// first one short, because a server restarted by an update or after a crash
// is back within a second or two, then each twice the one before, never
// longer than `longest`, so that a machine left without a server for days
// is not kept busy.
class Backoff {
public:
    using Duration = std::chrono::milliseconds;

    constexpr explicit Backoff(Duration first = Duration(500), Duration longest = Duration(5000))
        : first_(first), longest_(longest)
    {
    }

    // The wait before try number `step` (0 for the first try after a loss).
    constexpr Duration delay(int step) const
    {
        Duration d = first_;
        for (int i = 0; i < step && d < longest_; ++i)
            d *= 2;
        return d < longest_ ? d : longest_;
    }

    // The wait before the next try; every call moves one step on.
    constexpr Duration next()
    {
        const Duration d = delay(step_);
        if (d < longest_)
            ++step_;
        return d;
    }

    // Back to the first step: a server was reached, or one is about to be.
    constexpr void reset() { step_ = 0; }

private:
    Duration first_;
    Duration longest_;
    int step_ = 0;
};

}  // namespace plat
