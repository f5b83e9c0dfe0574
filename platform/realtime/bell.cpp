#include "platform/realtime/bell.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace plat::rt {

namespace {

// How often a waiter without a descriptor looks by itself.
constexpr auto kBlindLook = std::chrono::milliseconds(100);

}  // namespace

Bell::Bell() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Bell::~Bell()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Bell::ring() noexcept
{
    if (fd_ < 0)
        return;
    const std::uint64_t one = 1;
    // Only a counter at its maximum refuses, and that is rung already.
    (void)!::write(fd_, &one, sizeof one);
}

void Bell::clear() noexcept
{
    if (fd_ < 0)
        return;
    std::uint64_t count = 0;
    (void)!::read(fd_, &count, sizeof count);
}

void Bell::waitUntil(Clock::time_point until) const
{
    if (fd_ < 0) {
        std::this_thread::sleep_until(std::min(until, Clock::now() + kBlindLook));
        return;
    }
    pollfd rung{fd_, POLLIN, 0};
    for (;;) {
        timespec left{};
        const timespec* limit = nullptr;
        if (until != Clock::time_point::max()) {
            const Clock::duration wait = std::max(until - Clock::now(), Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            left.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            left.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            limit = &left;
        }
        // The steady clock is the monotonic one, which ppoll's limit counts in.
        if (::ppoll(&rung, 1, limit, nullptr) >= 0 || errno != EINTR)
            return;
    }
}

}  // namespace plat::rt
