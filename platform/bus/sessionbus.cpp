/*
 * Finds out on a thread of its own whether the session bus answers in time and whether
 * accessibility is switched on there. The constructor starts the thread, which connects, asks the
 * bus whether the accessibility service has an owner and, if so, reads its status properties, all
 * against one deadline. The finding passes through a mutex-guarded block that thread and probe
 * share, so the thread may outlive the probe. result() waits for it or reports silence, then lets
 * the thread go.
 */
#include "platform/bus/sessionbus.h"

#include "platform/bus/bus.h"

#include <dbus/dbus.h>

namespace plat::bus {

namespace {

constexpr const char* kA11yService = "org.a11y.Bus";
constexpr const char* kA11yPath = "/org/a11y/bus";
constexpr const char* kA11yStatus = "org.a11y.Status";

// A boolean property of the accessibility bus's status; nullopt with `why`
// where it did not come.
std::optional<bool> statusProperty(DBusConnection* c, const char* name, Clock::time_point deadline,
                                   const std::stop_token& stop, std::string& why, Failure& failure)
{
    const Message request(
        dbus_message_new_method_call(kA11yService, kA11yPath, "org.freedesktop.DBus.Properties", "Get"));
    const char* interface = kA11yStatus;
    if (!request
        || !dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                     DBUS_TYPE_INVALID))
        return std::nullopt;
    const Message reply = call(c, request.get(), deadline, stop, why, failure);
    if (!reply)
        return std::nullopt;
    DBusMessageIter top;
    DBusMessageIter variant;
    // Properties.Get wraps the value in a variant, so the boolean sits one level below the reply's
    // first argument.
    if (!dbus_message_iter_init(reply.get(), &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_VARIANT)
        return std::nullopt;
    dbus_message_iter_recurse(&top, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN)
        return std::nullopt;
    // libdbus writes a four-byte dbus_bool_t here; a plain bool would be overrun.
    dbus_bool_t value = FALSE;
    dbus_message_iter_get_basic(&variant, &value);
    return value != FALSE;
}

// The calls Qt's bridge makes from the window's thread, made here first.
SessionBusLook look(const std::optional<std::string>& address, Clock::time_point deadline,
                    const std::stop_token& stop)
{
    SessionBusLook seen;
    if (!address)
        return seen;
    seen.address = *address;
    Failure failure = Failure::None;
    const Connection bus = connect(*address, deadline, stop, seen.why, failure);
    if (!bus) {
        seen.state = failure == Failure::NoAnswer ? SessionBusLook::State::Silent : SessionBusLook::State::None;
        return seen;
    }
    // The bus itself answers NameHasOwner, so asking does not start the service, as a call sent to
    // its name could.
    const Message ask(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                   "NameHasOwner"));
    const char* service = kA11yService;
    if (!ask || !dbus_message_append_args(ask.get(), DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID))
        return seen;
    const Message owned = call(bus.get(), ask.get(), deadline, stop, seen.why, failure);
    if (!owned) {
        seen.state = failure == Failure::NoAnswer ? SessionBusLook::State::Silent : SessionBusLook::State::None;
        return seen;
    }
    dbus_bool_t hasOwner = FALSE;
    if (!dbus_message_get_args(owned.get(), nullptr, DBUS_TYPE_BOOLEAN, &hasOwner, DBUS_TYPE_INVALID))
        hasOwner = FALSE;
    seen.state = SessionBusLook::State::Answers;
    // Without an owner accessibility stays false, and keepQtOffSessionBus then returns !alwaysOn.
    if (!hasOwner)
        return seen;
    for (const char* property : {"ScreenReaderEnabled", "IsEnabled"}) {
        std::string why;
        // This local text keeps a refused property out of seen.why; such a property merely counts
        // as off.
        const std::optional<bool> on = statusProperty(bus.get(), property, deadline, stop, why, failure);
        if (!on && failure == Failure::NoAnswer) {
            // Qt would wait for this answer on the window's thread.
            seen.state = SessionBusLook::State::Silent;
            seen.why = std::string(kA11yService) + ": " + why;
            return seen;
        }
        // Either property is enough: false then true gives true. The second is asked even after a
        // true first, since its silence still matters.
        seen.accessibility = seen.accessibility || on.value_or(false);
    }
    return seen;
}

}  // namespace

SessionBusProbe::SessionBusProbe(std::chrono::milliseconds within, std::optional<std::string> address)
    : deadline_(Clock::now() + within)
{
    // Captures copies and never `this`, so a detached thread touches nothing of a destroyed probe.
    // The address is worked out here, on the constructing thread.
    thread_ = std::jthread([shared = shared_, deadline = deadline_,
                            address = address ? address : sessionBusAddress()](std::stop_token stop) {
        SessionBusLook seen = look(address, deadline, stop);
        {
            std::lock_guard lock(shared->mutex);
            shared->look = std::move(seen);
        }
        shared->done.notify_all();
    });
}

SessionBusProbe::~SessionBusProbe()
{
    letGo();
}

void SessionBusProbe::letGo()
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    bool done = false;
    {
        std::lock_guard lock(shared_->mutex);
        done = shared_->look.has_value();
    }
    // A stored look leaves the thread only its notify, so the join is short. Otherwise detaching
    // avoids the wait that jthread's destructor would make. Either way thread_ is no longer
    // joinable, and a second letGo() returns at once.
    if (done)
        thread_.join();
    else
        thread_.detach();
}

SessionBusLook SessionBusProbe::result()
{
    SessionBusLook seen;
    {
        std::unique_lock lock(shared_->mutex);
        // A moment past the look's own time, which it keeps by itself.
        if (shared_->done.wait_until(lock, deadline_ + std::chrono::milliseconds(50),
                                     [this] { return shared_->look.has_value(); })) {
            // Copied, not moved, so a later result() finds it again.
            seen = *shared_->look;
        } else {
            // With the default 500 ms this is reached 550 ms after construction, and address stays
            // empty.
            seen.state = SessionBusLook::State::Silent;
            seen.why = "no answer in time";
        }
    }
    // Nothing of the look runs on while the caller sets the environment.
    letGo();
    return seen;
}

}  // namespace plat::bus
