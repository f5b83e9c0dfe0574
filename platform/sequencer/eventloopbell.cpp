#include "platform/sequencer/eventloopbell.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace plat {

EventLoopBell::EventLoopBell() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventLoopBell::~EventLoopBell()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void EventLoopBell::ring() noexcept
{
    if (fd_ < 0)
        return;
    const std::uint64_t one = 1;
    // Only a counter at its maximum refuses, and that is rung already.
    (void)!::write(fd_, &one, sizeof one);
}

void EventLoopBell::clear() noexcept
{
    if (fd_ < 0)
        return;
    std::uint64_t count = 0;
    (void)!::read(fd_, &count, sizeof count);
}

}  // namespace plat
