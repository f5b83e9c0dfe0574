#pragma once

namespace plat {

// A wake-up that another thread's event loop watches as a descriptor (an
// eventfd): ringing it never blocks, takes no lock of this process and
// allocates nothing, so the render may ring it. Rings before the watcher
// looks add up to one.
class EventLoopBell {
public:
    EventLoopBell();
    ~EventLoopBell();
    EventLoopBell(const EventLoopBell&) = delete;
    EventLoopBell& operator=(const EventLoopBell&) = delete;

    // Readable from a ring until clear(); -1 where the system gave none, and
    // then nobody is ever woken.
    int descriptor() const { return fd_; }
    void ring() noexcept;
    void clear() noexcept;

private:
    int fd_ = -1;
};

}  // namespace plat
