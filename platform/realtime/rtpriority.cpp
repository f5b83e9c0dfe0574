/*
 * Raises one thread to SCHED_FIFO, first by a direct kernel call and then over D-Bus through
 * RealtimeKit when the direct attempt was not planned or was refused. The limits, the capability
 * and RealtimeKit's terms are read here and handed to the header's plan functions, whose answers
 * the helpers carry out. Failures travel up as false, a null Message or an empty optional, with
 * any text in `why`, until the outer functions turn them into an Outcome. Resource limits belong
 * to the whole process, and a change made here stays even when a later step fails.
 */
#include "platform/realtime/rtpriority.h"

#include "platform/bus/bus.h"

#include <dbus/dbus.h>

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>

namespace plat::rt {
namespace {

// Serves as the bus name and also as the interface name, in the property reads and in the
// MakeThreadRealtime call.
constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
// RealtimeKit answers within milliseconds; a bus that hangs must not keep
// the start's helper thread for long.
constexpr int kCallTimeoutMs = 1000;
// Where no real-time priority is granted: what the thread got before.
constexpr int kFallbackNice = -11;

// A failed read gives {0, 0}. For RLIMIT_RTPRIO that rules out the direct route unless the process
// is privileged; for RLIMIT_RTTIME it means no change is planned.
Limit limitOf(int resource)
{
    rlimit r{};
    if (getrlimit(resource, &r) != 0)
        return {};
    // kUnlimited is the largest 64-bit value, so the planners' plain comparisons rank an unlimited
    // limit above any finite one.
    const auto value = [](rlim_t v) { return v == RLIM_INFINITY ? kUnlimited : static_cast<std::uint64_t>(v); };
    return {value(r.rlim_cur), value(r.rlim_max)};
}

// Replaces both values at once. An unprivileged process cannot raise a hard limit again after
// lowering it. On failure errno is left for the caller's message.
bool setLimit(int resource, Limit limit)
{
    const auto value = [](std::uint64_t v) { return v == kUnlimited ? RLIM_INFINITY : static_cast<rlim_t>(v); };
    const rlimit r{value(limit.soft), value(limit.hard)};
    return setrlimit(resource, &r) == 0;
}

bool privileged()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The tag is 7 characters long, so substr(7) leaves a tab, which the parser skips, and the
        // hex digits. For example 0000000000800000 has bit 23 set and gives true.
        if (line.rfind("CapEff:", 0) == 0)
            return effectiveSysNice(std::string_view(line).substr(7));
    }
    // An unreadable status file ends here too, and the process then counts as unprivileged.
    return false;
}

bool setFifo(pid_t tid, int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    // Threads it might start do not inherit it.
    return sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

using bus::Message;

// Each request gets a fresh deadline. Callers judge success by the returned Message alone, so the
// failure kind is not passed on.
Message call(DBusConnection* c, const Message& request, const std::stop_token& stop, std::string& why)
{
    bus::Failure failure = bus::Failure::None;
    return bus::call(c, request.get(), bus::Clock::now() + std::chrono::milliseconds(kCallTimeoutMs), stop, why,
                     failure);
}

// An integer property of RealtimeKit, which older versions give as 32 bits.
std::optional<std::int64_t> property(DBusConnection* c, const char* name, const std::stop_token& stop,
                                     std::string& why)
{
    Message request(dbus_message_new_method_call(kService, kPath, "org.freedesktop.DBus.Properties", "Get"));
    if (!request)
        return std::nullopt;
    // libdbus takes the address of a string pointer, so the constant needs a variable of its own.
    const char* interface = kService;
    if (!dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                  DBUS_TYPE_INVALID))
        return std::nullopt;
    const Message reply = call(c, request, stop, why);
    if (!reply)
        return std::nullopt;
    DBusMessageIter top;
    DBusMessageIter variant;
    // Properties.Get wraps its value in a variant, which has to be entered before the number can
    // be read.
    if (!dbus_message_iter_init(reply.get(), &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_VARIANT) {
        why = std::string("RealtimeKit's ") + name + " is not a variant";
        return std::nullopt;
    }
    dbus_message_iter_recurse(&top, &variant);
    switch (dbus_message_iter_get_arg_type(&variant)) {
    case DBUS_TYPE_INT32: {
        dbus_int32_t v = 0;
        dbus_message_iter_get_basic(&variant, &v);
        return v;
    }
    case DBUS_TYPE_INT64: {
        dbus_int64_t v = 0;
        dbus_message_iter_get_basic(&variant, &v);
        return v;
    }
    default:
        why = std::string("RealtimeKit's ") + name + " is not an integer";
        return std::nullopt;
    }
}

bool makeThreadRealtime(DBusConnection* c, pid_t tid, int priority, const std::stop_token& stop, std::string& why)
{
    Message request(dbus_message_new_method_call(kService, kPath, kService, "MakeThreadRealtime"));
    if (!request)
        return false;
    // The variadic append reads through these pointers by type code, so the variables must have
    // exactly 64 and 32 bits.
    const dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
    const dbus_uint32_t prio = static_cast<dbus_uint32_t>(priority);
    if (!dbus_message_append_args(request.get(), DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &prio,
                                  DBUS_TYPE_INVALID))
        return false;
    return call(c, request, stop, why) != nullptr;
}

std::optional<int> throughRealtimeKit(pid_t tid, int wanted, const std::string& busAddress,
                                      const std::stop_token& stop, std::string& why)
{
    const std::string address = busAddress.empty() ? bus::systemBusAddress() : busAddress;
    bus::Failure failure = bus::Failure::None;
    std::string busWhy;
    const bus::Connection bus =
        bus::connect(address, bus::Clock::now() + std::chrono::milliseconds(kCallTimeoutMs), stop, busWhy, failure);
    if (!bus) {
        why = "no system bus: " + busWhy;
        return std::nullopt;
    }
    const std::optional<std::int64_t> most = property(bus.get(), "MaxRealtimePriority", stop, why);
    // Asked only once the first property has arrived, so a silent bus costs one timeout instead of
    // two and `why` keeps the first reason.
    const std::optional<std::int64_t> rttime = most ? property(bus.get(), "RTTimeUSecMax", stop, why) : std::nullopt;
    if (!most || !rttime)
        return std::nullopt;
    // For example, wanted 10 with terms {20, 200000} and an unlimited RLIMIT_RTTIME gives priority
    // 10 and the limit {200000, 200000}.
    const RealtimeKitPlan plan = planRealtimeKit(wanted, {*most, *rttime}, limitOf(RLIMIT_RTTIME));
    if (plan.priority < 1) {
        why = "RealtimeKit grants no real-time priority here";
        return std::nullopt;
    }
    // Must come before the request, because RealtimeKit checks this limit when it is asked.
    if (plan.rttime && !setLimit(RLIMIT_RTTIME, *plan.rttime)) {
        why = std::string("RLIMIT_RTTIME cannot be set: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!makeThreadRealtime(bus.get(), tid, plan.priority, stop, why)) {
        why = "RealtimeKit refused: " + why;
        return std::nullopt;
    }
    // May be lower than `wanted`, since the plan caps it at RealtimeKit's maximum.
    return plan.priority;
}

}  // namespace

// Does not touch the nice value; that fallback belongs to raiseToRealtime().
Outcome raiseThroughRealtimeKit(pid_t tid, int wanted, const std::string& busAddress, const std::stop_token& stop)
{
    std::string why;
    if (const std::optional<int> granted = throughRealtimeKit(tid, wanted, busAddress, stop, why))
        return {Route::RealtimeKit, *granted, {}};
    return {Route::None, 0, why};
}

Outcome raiseToRealtime(pid_t tid, int wanted, const std::string& busAddress, const std::stop_token& stop)
{
    // For example, an unprivileged process with soft limit 0 and hard limit 95 that wants 10 gets
    // priority 10 and raiseSoftTo 10.
    const DirectPlan direct = planDirect(wanted, sched_get_priority_max(SCHED_FIFO), privileged(), limitOf(RLIMIT_RTPRIO));
    std::string directWhy = "RLIMIT_RTPRIO is 0";
    if (direct.priority > 0) {
        // The hard limit is passed back as read, so only the soft one moves. The result is ignored
        // because a failure shows up as a refusal in setFifo().
        if (direct.raiseSoftTo)
            (void)setLimit(RLIMIT_RTPRIO, {*direct.raiseSoftTo, limitOf(RLIMIT_RTPRIO).hard});
        if (setFifo(tid, direct.priority))
            return {Route::Direct, direct.priority, {}};
        directWhy = std::string("SCHED_FIFO refused: ") + std::strerror(errno);
    }
    Outcome kit = raiseThroughRealtimeKit(tid, wanted, busAddress, stop);
    if (kit.route == Route::RealtimeKit)
        return kit;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kFallbackNice);
    // The route is None whether or not the nice value was accepted, and the text joins the reasons
    // of both routes.
    return {Route::None, 0, directWhy + "; " + kit.why};
}

}  // namespace plat::rt
