#pragma once

#include <memory>
#include <optional>
#include <string>

namespace plat {

// Where a server's socket will appear: its directory, its own name there,
// and that directory's parent and name in it, watched while the directory
// itself is missing (a runtime directory made with the server).
struct SocketPlace {
    std::string directory;
    std::string name;
    std::string parent;
    std::string directoryName;
    friend bool operator==(const SocketPlace&, const SocketPlace&) = default;
};

// Nothing for a path without a directory below the root.
std::optional<SocketPlace> socketPlace(const std::string& socketPath);

// Tells when the server's socket is created, so that a server that comes
// back is reached at once and not only at the next try of the backoff. The
// socket's directory is watched, or its parent while the directory itself
// is missing.
class SocketWatch {
public:
    // Nothing where the path cannot be watched.
    static std::unique_ptr<SocketWatch> make(const std::string& socketPath);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // To wait on for reading: appeared() has news.
    int fd() const { return fd_; }

    // Reads what happened since the last call; true when the socket, or
    // the directory that will hold it, appeared.
    bool appeared();

private:
    SocketWatch(int fd, SocketPlace place) : fd_(fd), place_(std::move(place)) {}
    bool watchDirectory();
    bool watchParent();

    int fd_;
    SocketPlace place_;
    int directoryWatch_ = -1;
    int parentWatch_ = -1;
};

}  // namespace plat
