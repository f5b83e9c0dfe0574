#include "platform/desktop/barwatch.h"

#include "platform/log/logwriter.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr std::string_view kHide = "hide ";
constexpr std::string_view kShow = "show ";
// Longer than any message; a longer line is garbage and is dropped whole.
constexpr std::size_t kMaxMessage = 64;

std::string message(std::string_view verb, BarWindow bar)
{
    char digits[2 * sizeof(BarWindow)];
    const auto end = std::to_chars(digits, digits + sizeof digits, bar, 16).ptr;
    std::string text(verb);
    text += "0x";
    text.append(digits, end);
    text += '\n';
    return text;
}

// How long a program whose X server went away has to end by itself.
constexpr std::chrono::milliseconds kEndGrace{2000};

// The watcher's own connection to the program's X server, only to learn
// when the server goes away. xcb, not Xlib: Xlib ends the whole process
// when a connection breaks, and the watcher has its own last steps to take.
class ServerLink {
public:
    explicit ServerLink(const std::optional<std::string>& display)
    {
        if (!display)
            return;
        connection_ = xcb_connect(display->empty() ? nullptr : display->c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
    }
    ~ServerLink()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    int descriptor() const { return connection_ ? xcb_get_file_descriptor(connection_) : -1; }

    // After the descriptor woke: takes what the server sent (a keyboard
    // mapping change reaches every client) and tells whether the
    // connection still stands.
    bool alive()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
        return !xcb_connection_has_error(connection_);
    }

private:
    xcb_connection_t* connection_ = nullptr;
};

// Closes a descriptor when the owner goes, unless it was handed on.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Reads the program's messages into the ledger until `timeoutMs` pass
// without one; false when the program's end closed the socket first.
bool readMessages(int socket, BarLedger& ledger, int timeoutMs)
{
    char buffer[512];
    for (;;) {
        pollfd wait{.fd = socket, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready == 0)
            return true;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        const ssize_t n = ::read(socket, buffer, sizeof buffer);
        if (n > 0)
            ledger.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        else if (n == 0 || errno != EINTR)
            return false;
    }
}

// The program has ended, or its X server has gone. True when the server is
// gone and the program has not ended.
bool watchUntilAnEnd(int socket, ServerLink& server, BarLedger& ledger)
{
    char buffer[512];
    for (;;) {
        pollfd wait[2] = {{.fd = socket, .events = POLLIN, .revents = 0},
                          {.fd = server.descriptor(), .events = POLLIN, .revents = 0}};
        // A negative descriptor is left out by poll.
        if (::poll(wait, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (wait[0].revents != 0) {
            const ssize_t n = ::read(socket, buffer, sizeof buffer);
            if (n > 0)
                ledger.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            else if (n == 0 || errno != EINTR)
                return false;
        }
        if (wait[1].revents != 0 && !server.alive())
            return true;
    }
}

// The watcher process from its fork to its end; never returns.
[[noreturn]] void watch(int socket, pid_t program, const std::optional<std::string>& display)
{
    // Ctrl+C in a terminal, a hang-up or a TERM sent to the whole group ask
    // the program to close; the watcher stays to the program's end.
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        std::signal(signo, SIG_IGN);
    ::prctl(PR_SET_NAME, "zvonkushka-bars", 0, 0, 0);
    // The program's standard input and output are not the watcher's to hold
    // open (a caller may wait for their end); its errors still go to stderr.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }

    BarLedger ledger;
    bool serverGone = false;
    {
        ServerLink server(display);
        serverGone = watchUntilAnEnd(socket, server, ledger);
    }
    if (serverGone) {
        // Qt ends a program whose X connection broke; one that is still
        // there after the grace is stuck on its way out. A parent that is
        // no longer the program is someone else's to leave alone.
        const int graceMs = static_cast<int>(kEndGrace.count());
        if (readMessages(socket, ledger, graceMs) && ::getppid() == program) {
            ::kill(program, SIGKILL);
            log::writeWithoutWaiting(STDERR_FILENO,
                                     "zvonkushka: the X server went away and the program did not end; ended it\n");
        }
        // No server, no bars to show.
        ::close(socket);
        ::_exit(0);
    }
    ::close(socket);
    restoreHiddenBars(ledger, [program] {
        X11DesktopOptions options;
        options.owner = program;
        return openX11Desktop(options);
    });
    // No exit handlers: they belong to the program this was forked from.
    ::_exit(0);
}

}  // namespace

void BarLedger::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            if (partial_.size() + bytes.size() <= kMaxMessage)
                partial_ += bytes;
            else
                partial_.assign(kMaxMessage + 1, '?');  // garbage until the next line end
            return;
        }
        partial_ += bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        line(partial_);
        partial_.clear();
    }
}

void BarLedger::line(std::string_view text)
{
    const bool hide = text.starts_with(kHide);
    if (!hide && !text.starts_with(kShow))
        return;
    text.remove_prefix(kHide.size());
    if (!text.starts_with("0x"))
        return;
    text.remove_prefix(2);
    BarWindow bar = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bar, 16);
    if (error != std::errc() || end != text.data() + text.size() || bar == 0)
        return;
    if (hide)
        hidden_.insert(bar);
    else
        hidden_.erase(bar);
}

std::string BarLedger::hideMessage(BarWindow bar)
{
    return message(kHide, bar);
}

std::string BarLedger::showMessage(BarWindow bar)
{
    return message(kShow, bar);
}

void restoreHiddenBars(const BarLedger& ledger, const std::function<std::unique_ptr<Desktop>()>& openDesktop)
{
    const std::vector<BarWindow> bars = ledger.stillHidden();
    if (bars.empty())
        return;
    if (const std::unique_ptr<Desktop> desktop = openDesktop())
        desktop->showBarsNoActivate(bars);
}

BarWatcher BarWatcher::start(const std::optional<std::string>& xDisplay)
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return BarWatcher(-1);
    Descriptor programEnd(ends[0]);
    Descriptor watcherEnd(ends[1]);
    const pid_t program = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("zvonkushka: no watcher for the desktop's bars");
        return BarWatcher(-1);
    }
    if (pid == 0) {
        ::close(programEnd.release());
        watch(watcherEnd.release(), program, xDisplay);
    }
    return BarWatcher(programEnd.release());
}

BarWatcher::BarWatcher(BarWatcher&& other) noexcept : socket_(std::exchange(other.socket_, -1)) {}

BarWatcher::~BarWatcher()
{
    if (socket_ >= 0)
        ::close(socket_);
}

void BarWatcher::hiding(const std::vector<BarWindow>& bars)
{
    for (const BarWindow bar : bars)
        send(BarLedger::hideMessage(bar));
}

void BarWatcher::shown(const std::vector<BarWindow>& bars)
{
    for (const BarWindow bar : bars)
        send(BarLedger::showMessage(bar));
}

void BarWatcher::send(const std::string& text)
{
    if (socket_ < 0)
        return;
    // MSG_NOSIGNAL: a watcher that died must not take the program with it.
    // MSG_DONTWAIT: the window never waits on the watcher; its socket holds
    // far more messages than a desktop has bars.
    while (::send(socket_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
    }
}

}  // namespace plat
