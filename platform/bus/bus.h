#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

struct DBusConnection;
struct DBusMessage;

// A D-Bus bus reached with a time limit and a way to give up. libdbus's
// own blocking calls (dbus_bus_get, dbus_bus_register) wait for ever on a
// bus that accepts a connection and never answers it (a hung dbus-daemon, a
// socket left behind by a stopped one), and nothing can end that wait; here
// every step is a poll of at most a few milliseconds between which the
// deadline and the stop request are looked at. Any thread but the render.
namespace plat::bus {

using Clock = std::chrono::steady_clock;

struct ConnectionCloser {
    void operator()(DBusConnection* connection) const;
};
struct MessageUnref {
    void operator()(DBusMessage* message) const;
};
// A private connection of our own (never libdbus's shared one, which
// another library of the process may hold), closed at its end.
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Why a step failed: the bus did not answer in time (or was told to stop),
// or it said no at once.
enum class Failure { None, NoAnswer, Refused };

// Connects to the bus at `address` and has it greet us (Hello) by
// `deadline`. Null where not, with `why` and `failure` set.
Connection connect(const std::string& address, Clock::time_point deadline, const std::stop_token& stop,
                   std::string& why, Failure& failure);

// Sends `request` and waits for its answer until `deadline`. Null where no
// answer came or the answer is an error, with `why` and `failure` set.
Message call(DBusConnection* connection, DBusMessage* request, Clock::time_point deadline,
             const std::stop_token& stop, std::string& why, Failure& failure);

// The system bus: DBUS_SYSTEM_BUS_ADDRESS, else its standard socket.
std::string systemBusAddress();
// The session bus: DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus
// where that socket is; none without either (libdbus would then start a
// bus of its own through X11, one that outlives the program).
std::optional<std::string> sessionBusAddress();

}  // namespace plat::bus
