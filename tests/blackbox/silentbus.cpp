// A D-Bus bus that has stopped: it takes every connection and never says a
// word, as a hung dbus-daemon does. Runs until it is ended.
// usage: silentbus SOCKET_PATH

#include <cstdio>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: silentbus SOCKET_PATH\n");
        return 2;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof address.sun_path) {
        std::fprintf(stderr, "silentbus: the path is too long\n");
        return 2;
    }
    std::strcpy(address.sun_path, argv[1]);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(argv[1]);
    if (server < 0 || ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(server, 64) != 0) {
        std::perror("silentbus");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    // What the clients send is read and forgotten, so that none of them
    // waits on a full socket: they wait for an answer only.
    std::vector<pollfd> watched{{server, POLLIN, 0}};
    char sink[4096];
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        for (std::size_t i = watched.size(); i-- > 1;) {
            if (watched[i].revents == 0)
                continue;
            if (::read(watched[i].fd, sink, sizeof sink) <= 0) {
                ::close(watched[i].fd);
                watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (watched[0].revents & POLLIN) {
            const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                watched.push_back({client, POLLIN, 0});
        }
    }
}
