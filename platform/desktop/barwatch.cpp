#include "platform/desktop/barwatch.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <utility>

#include <fcntl.h>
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

// The watcher process from its fork to its end; never returns.
[[noreturn]] void watch(int socket, pid_t program)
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
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(socket, buffer, sizeof buffer);
        if (n > 0)
            ledger.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        else if (n == 0 || errno != EINTR)
            break;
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

BarWatcher BarWatcher::start()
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
        watch(watcherEnd.release(), program);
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
