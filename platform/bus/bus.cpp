/*
 * Opens private D-Bus connections and makes method calls on them that give up at a deadline or on
 * a stop request. connect() opens the socket and greets the bus through call(), which sends a
 * request and then pumps the connection in short steps until the reply is in. Both return null on
 * failure, with the reason in words and a kind that tells a refusal from silence. The two address
 * functions find out where the system and session buses listen.
 */
#include "platform/bus/bus.h"

#include <dbus/dbus.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace plat::bus {

namespace {

// The longest single wait for the bus, so that a stop request is seen soon.
constexpr std::chrono::milliseconds kStep{20};

struct ErrorHolder {
    DBusError error;
    ErrorHolder() { dbus_error_init(&error); }
    ~ErrorHolder() { dbus_error_free(&error); }
    ErrorHolder(const ErrorHolder&) = delete;
    ErrorHolder& operator=(const ErrorHolder&) = delete;
};

// Cancelling first makes libdbus forget the call, so a reply that comes after we gave up is
// dropped; on a completed call it does nothing.
struct PendingUnref {
    void operator()(DBusPendingCall* pending) const
    {
        dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
    }
};

std::string waited(Clock::duration limit)
{
    // To 10 ms: the limit as the caller set it, less the moments before.
    const auto ms = (std::chrono::duration_cast<std::chrono::milliseconds>(limit).count() + 5) / 10 * 10;
    return "no answer within " + std::to_string(ms) + " ms";
}

}  // namespace

void ConnectionCloser::operator()(DBusConnection* connection) const
{
    // A private connection must be closed before its last reference is dropped; libdbus does not
    // do it on unref.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

void MessageUnref::operator()(DBusMessage* message) const
{
    dbus_message_unref(message);
}

Message call(DBusConnection* connection, DBusMessage* request, Clock::time_point deadline,
             const std::stop_token& stop, std::string& why, Failure& failure)
{
    const Clock::time_point start = Clock::now();
    DBusPendingCall* raw = nullptr;
    // May be negative when the deadline has already passed; it is clamped to 0 below, because
    // libdbus takes -1 as its default timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - start).count();
    // libdbus's own limit only behind ours, so that ours tells the reason.
    if (!dbus_connection_send_with_reply(connection, request, &raw, static_cast<int>(std::max<long long>(left, 0) + 1000))
        || !raw) {
        why = "the bus connection is closed";
        failure = Failure::Refused;
        return nullptr;
    }
    const std::unique_ptr<DBusPendingCall, PendingUnref> pending(raw);
    // The reply is only read and dispatched inside this loop, so the calling thread blocks here,
    // but looks at the stop token and the deadline at least about every 20 ms.
    while (!dbus_pending_call_get_completed(pending.get())) {
        const Clock::time_point now = Clock::now();
        if (stop.stop_requested() || now >= deadline) {
            why = stop.stop_requested() ? std::string("given up: the program ends") : waited(deadline - start);
            failure = Failure::NoAnswer;
            return nullptr;
        }
        const auto wait = std::min<Clock::duration>(kStep, deadline - now);
        // At least 1 ms: with 0.4 ms left the cast gives 0, and the loop would spin without
        // waiting until the deadline.
        const int ms = static_cast<int>(std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
        if (!dbus_connection_read_write_dispatch(connection, ms)) {
            why = "the bus closed the connection";
            failure = Failure::Refused;
            return nullptr;
        }
    }
    Message reply(dbus_pending_call_steal_reply(pending.get()));
    if (!reply) {
        why = waited(deadline - start);
        failure = Failure::NoAnswer;
        return nullptr;
    }
    // A missing reply arrives as an error message too. It is picked out before the general error
    // case below, which would report it as a refusal.
    if (dbus_message_is_error(reply.get(), DBUS_ERROR_NO_REPLY)) {
        why = waited(deadline - start);
        failure = Failure::NoAnswer;
        return nullptr;
    }
    ErrorHolder e;
    // True only for an error reply, whose text then becomes the reason, or the error's name if it
    // carries no text.
    if (dbus_set_error_from_message(&e.error, reply.get())) {
        why = e.error.message ? e.error.message : e.error.name;
        failure = Failure::Refused;
        return nullptr;
    }
    failure = Failure::None;
    return reply;
}

Connection connect(const std::string& address, Clock::time_point deadline, const std::stop_token& stop,
                   std::string& why, Failure& failure)
{
    ErrorHolder e;
    // Only the socket is made here; the greeting is waited for below.
    Connection connection(dbus_connection_open_private(address.c_str(), &e.error));
    if (!connection) {
        why = dbus_error_is_set(&e.error) ? std::string(e.error.message) : std::string("cannot connect");
        failure = Failure::Refused;
        return nullptr;
    }
    // libdbus would end the whole program when the bus goes away.
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    // The bus requires Hello as the first message on a connection and answers it with the
    // connection's unique name. Connections from dbus_connection_open_private() do not send it
    // themselves. If it fails, the early return closes the connection through its deleter.
    const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"));
    if (!hello || !call(connection.get(), hello.get(), deadline, stop, why, failure))
        return nullptr;
    return connection;
}

std::string systemBusAddress()
{
    const char* given = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // A variable that is set but empty counts as unset, here and for the session bus.
    return given && *given ? std::string(given) : std::string("unix:path=/var/run/dbus/system_bus_socket");
}

std::optional<std::string> sessionBusAddress()
{
    if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given && *given)
        return std::string(given);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return std::nullopt;
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    // The default path is only offered if a socket is really there, so without a session bus the
    // caller gets nullopt rather than an address that cannot work.
    if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return std::nullopt;
    return "unix:path=" + socket;
}

}  // namespace plat::bus
