#pragma once

#include <chrono>

// The one way a thread of the program wakes another: an eventfd. Ringing it
// never blocks, takes no lock of this process and allocates nothing, so the
// render, JACK's process callback and the stream's main loop may ring it.
// Rings before the waiter looks add up to one. The waiter either watches
// descriptor() in its own event loop (a poll, a socket notifier, the sound
// server's main loop) or sleeps in waitUntil(); either way it calls clear()
// before it looks at what there is to do, so that a ring after that look
// wakes it again.
namespace plat::rt {

class Bell {
public:
    using Clock = std::chrono::steady_clock;

    Bell();
    ~Bell();
    Bell(const Bell&) = delete;
    Bell& operator=(const Bell&) = delete;

    // Readable from a ring until clear(); -1 where the system gave none,
    // and then nobody watching it is ever woken.
    int descriptor() const { return fd_; }
    // Any thread.
    void ring() noexcept;
    // The waiter, before it looks.
    void clear() noexcept;
    // The waiter: until a ring since clear(), or until `until` has come
    // (Clock::time_point::max(): no time limit). Without a descriptor it
    // returns within 100 ms, so a waiter still looks now and then.
    void waitUntil(Clock::time_point until) const;

private:
    int fd_ = -1;
};

}  // namespace plat::rt
