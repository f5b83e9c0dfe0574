#pragma once

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>

// How the render (or any thread) tells a sleeping thread that there is work,
// without a lock: a POSIX semaphore's post, which takes no lock, allocates
// nothing and may even be made from a signal handler. The sleeper's wait
// may have a time limit on the monotonic clock (std::chrono::steady_clock).
namespace plat::rt {

class Doorbell {
public:
    using Clock = std::chrono::steady_clock;

    Doorbell() { sem_init(&sem_, 0, 0); }
    ~Doorbell() { sem_destroy(&sem_); }
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // Any thread. Rings that come before the sleeper answers are one ring.
    void ring()
    {
        if (!rung_.exchange(true, std::memory_order_acq_rel))
            sem_post(&sem_);
    }

    // The sleeper, before it looks at what there is to do: a ring from now
    // on wakes its next sleep.
    void answer() { rung_.store(false, std::memory_order_seq_cst); }

    // The sleeper: until a ring since answer(), or until `until` has come
    // (Clock::time_point::max(): no time limit).
    void sleepUntil(Clock::time_point until)
    {
        int r = 0;
        do {
            if (until == Clock::time_point::max()) {
                r = sem_wait(&sem_);
            } else {
                const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch());
                timespec at{};
                at.tv_sec = static_cast<time_t>(since.count() / 1'000'000'000);
                at.tv_nsec = static_cast<long>(since.count() % 1'000'000'000);
                r = sem_clockwait(&sem_, CLOCK_MONOTONIC, &at);
            }
        } while (r != 0 && errno == EINTR);
        // Rings counted while nobody slept are answered by the look to come.
        while (sem_trywait(&sem_) == 0) {
        }
    }

private:
    sem_t sem_;
    std::atomic<bool> rung_{false};
};

}  // namespace plat::rt
