#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>

// Real-time scheduling for the one thread that renders the sound. A few
// milliseconds of buffer leave no slack when the other core is busy, so that
// thread asks to go first, the way desktop audio programs do: SCHED_FIFO
// straight from the kernel where RLIMIT_RTPRIO (or CAP_SYS_NICE) allows it,
// else through RealtimeKit, the system service that grants it to desktop
// users within limits. The decisions are the pure functions here; rtpriority.cpp
// only carries them out.
namespace plat::rt {

// Modest: above every normal thread, below the sound server's own threads
// where it runs at the usual 20 or more, and far below the kernel's.
inline constexpr int kWantedPriority = 10;

// A resource limit as getrlimit() gives it; kUnlimited stands for RLIM_INFINITY.
inline constexpr std::uint64_t kUnlimited = ~std::uint64_t{0};
struct Limit {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
    friend constexpr bool operator==(const Limit&, const Limit&) = default;
};

// What to ask the kernel for directly: SCHED_FIFO at `priority` (0: do not
// ask), after raising RLIMIT_RTPRIO's soft limit to `raiseSoftTo` where set.
struct DirectPlan {
    int priority = 0;
    std::optional<std::uint64_t> raiseSoftTo;
    friend constexpr bool operator==(const DirectPlan&, const DirectPlan&) = default;
};

// `privileged`: the process holds CAP_SYS_NICE (root does), which lifts the
// limit. Otherwise the hard limit bounds the priority; a soft limit below
// it may be raised by the process itself.
constexpr DirectPlan planDirect(int wanted, int fifoMax, bool privileged, Limit rtprio)
{
    const int ceiling = wanted < fifoMax ? wanted : fifoMax;
    if (ceiling < 1)
        return {};
    if (privileged)
        return {ceiling, std::nullopt};
    if (rtprio.hard < 1)
        return {};
    const int priority = rtprio.hard < static_cast<std::uint64_t>(ceiling) ? static_cast<int>(rtprio.hard) : ceiling;
    if (rtprio.soft >= static_cast<std::uint64_t>(priority))
        return {priority, std::nullopt};
    return {priority, static_cast<std::uint64_t>(priority)};
}

// RealtimeKit's terms, read from its properties.
struct RealtimeKitTerms {
    std::int64_t maxPriority = 0;    // MaxRealtimePriority
    std::int64_t rttimeUsecMax = 0;  // RTTimeUSecMax
};

// What to ask RealtimeKit for: MakeThreadRealtime at `priority` (0: do not
// ask), after setting RLIMIT_RTTIME to `rttime` where set. RealtimeKit
// refuses a process whose RLIMIT_RTTIME hard limit is unlimited or above its
// maximum: a real-time thread that never sleeps must be stopped by the
// kernel before it takes the machine. The hard limit comes down to that
// maximum, and the soft one with it where it was higher.
struct RealtimeKitPlan {
    int priority = 0;
    std::optional<Limit> rttime;
    friend constexpr bool operator==(const RealtimeKitPlan&, const RealtimeKitPlan&) = default;
};

constexpr RealtimeKitPlan planRealtimeKit(int wanted, RealtimeKitTerms terms, Limit rttime)
{
    const std::int64_t priority = wanted < terms.maxPriority ? wanted : terms.maxPriority;
    if (priority < 1 || terms.rttimeUsecMax < 1)
        return {};
    const auto most = static_cast<std::uint64_t>(terms.rttimeUsecMax);
    if (rttime.hard <= most)
        return {static_cast<int>(priority), std::nullopt};
    return {static_cast<int>(priority), Limit{rttime.soft < most ? rttime.soft : most, most}};
}

// CAP_SYS_NICE in the "CapEff:" value of /proc/self/status (hexadecimal).
constexpr bool effectiveSysNice(std::string_view capEffHex)
{
    constexpr int kCapSysNice = 23;
    std::uint64_t caps = 0;
    int digits = 0;
    for (char c : capEffHex) {
        int v = 0;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == '\t' || c == '\n')
            continue;
        else
            return false;
        if (++digits > 16)
            return false;
        caps = caps << 4 | static_cast<std::uint64_t>(v);
    }
    return digits > 0 && (caps >> kCapSysNice & 1U) != 0;
}

enum class Route { Direct, RealtimeKit, None };

struct Outcome {
    Route route = Route::None;
    int priority = 0;
    std::string why;  // for the log, when neither route was granted
};

// Raises thread `tid` of this process (the render thread; only that one)
// to SCHED_FIFO at about `wanted`: directly, else through RealtimeKit on
// the system bus, or the bus at `busAddress` where one is given. Blocks for
// the bus's answers, each waited for a second at most (a bus that does not
// answer costs that second once), so it runs on a thread of its own, never
// the render thread; `stop` ends the wait at once. Where neither is granted
// the thread is left at normal priority, with a better nice value where
// that is allowed.
Outcome raiseToRealtime(pid_t tid, int wanted = kWantedPriority, const std::string& busAddress = {},
                        const std::stop_token& stop = {});

// The second route alone: RealtimeKit's terms read, RLIMIT_RTTIME set as it
// requires, MakeThreadRealtime asked.
Outcome raiseThroughRealtimeKit(pid_t tid, int wanted, const std::string& busAddress = {},
                                const std::stop_token& stop = {});

}  // namespace plat::rt
