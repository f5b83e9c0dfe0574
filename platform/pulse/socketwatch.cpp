/*
 * Splits a socket path into the names to watch, then uses one non-blocking inotify descriptor to
 * notice that socket being created. make() watches the socket's directory, or its parent if that
 * fails. appeared() drains the queued events, matches them against the stored names, and moves on
 * to the directory once it exists.
 */
#include "platform/pulse/socketwatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace plat {

std::optional<SocketPlace> socketPlace(const std::string& socketPath)
{
    const std::size_t slash = socketPath.rfind('/');
    if (socketPath.empty() || slash == std::string::npos || slash == 0)
        return std::nullopt;
    SocketPlace place;
    place.directory = socketPath.substr(0, slash);
    place.name = socketPath.substr(slash + 1);
    // A relative directory of one part has no parent to watch but itself.
    const std::size_t up = place.directory.rfind('/');
    // "/run/user/1000/pulse/native" gives parent "/run/user/1000" and directoryName "pulse";
    // "/tmp/native" gives "/" and "tmp".
    place.parent = up == 0 ? "/" : place.directory.substr(0, up);
    place.directoryName = up == std::string::npos ? place.directory : place.directory.substr(up + 1);
    return place;
}

std::unique_ptr<SocketWatch> SocketWatch::make(const std::string& socketPath)
{
    std::optional<SocketPlace> place = socketPlace(socketPath);
    if (!place)
        return nullptr;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<SocketWatch> watch(new SocketWatch(fd, std::move(*place)));
    // The parent is tried only when the directory cannot be watched. If both fail, the destructor
    // closes the descriptor.
    if (!watch->watchDirectory() && !watch->watchParent())
        return nullptr;
    return watch;
}

SocketWatch::~SocketWatch()
{
    ::close(fd_);
}

bool SocketWatch::appeared()
{
    bool seen = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        // Reading until nothing is left keeps a poller from waking again for old events.
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            const std::string name = e->len > 0 ? std::string(e->name) : std::string();
            if (e->wd == directoryWatch_ && name == place_.name)
                seen = true;
            // The directory alone counts as news: the socket may have been created in it before
            // this watch was added, and would then bring no event.
            if (e->wd == parentWatch_ && name == place_.directoryName && watchDirectory())
                seen = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return seen;
}

bool SocketWatch::watchDirectory()
{
    // IN_MOVED_TO catches a name that is renamed into place rather than created there.
    directoryWatch_ = inotify_add_watch(fd_, place_.directory.c_str(), IN_CREATE | IN_MOVED_TO);
    return directoryWatch_ >= 0;
}

bool SocketWatch::watchParent()
{
    parentWatch_ = inotify_add_watch(fd_, place_.parent.c_str(), IN_CREATE | IN_MOVED_TO);
    return parentWatch_ >= 0;
}

}  // namespace plat
