#include "platform/log/logwriter.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::log {

namespace {

// An open file description of our own for the pipe or terminal behind
// `fd`, non-blocking: setting O_NONBLOCK on `fd` itself would change it for
// every process that shares it (the session's shell, the display manager),
// whose writes would then fail where they waited before. -1 where none can
// be had: a pipe without a reader cannot be opened, and writes to it fail
// at once anyway.
int ownDescription(int fd)
{
    struct stat given {};
    if (::fstat(fd, &given) != 0)
        return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own < 0)
        return -1;
    struct stat opened {};
    if (::fstat(own, &opened) != 0 || opened.st_dev != given.st_dev || opened.st_ino != given.st_ino) {
        ::close(own);
        return -1;
    }
    return own;
}

StreamKind kindOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return StreamKind::File;
    if (S_ISSOCK(st.st_mode))
        return StreamKind::Socket;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
        return StreamKind::Pipe;
    return StreamKind::File;
}

}  // namespace

void writeWithoutWaiting(int fd, std::string_view text)
{
    const bool socket = kindOf(fd) == StreamKind::Socket;
    while (!text.empty()) {
        ssize_t n = -1;
        if (socket) {
            n = ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, 0) <= 0 || (ready.revents & POLLOUT) == 0)
                return;
            n = ::write(fd, text.data(), text.size() < PIPE_BUF ? text.size() : PIPE_BUF);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string journalPrefix(Priority priority)
{
    return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

bool isJournalStream(int fd, const char* journalStream)
{
    if (!journalStream)
        return false;
    const std::string_view value(journalStream);
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos)
        return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    const char* end = value.data() + value.size();
    const auto [devEnd, devError] = std::from_chars(value.data(), value.data() + colon, device);
    const auto [inoEnd, inoError] = std::from_chars(value.data() + colon + 1, end, inode);
    if (devError != std::errc() || devEnd != value.data() + colon || inoError != std::errc() || inoEnd != end)
        return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_dev) == device
           && static_cast<unsigned long long>(st.st_ino) == inode;
}

Writer::Writer(WriterOptions options) : options_(std::move(options)), kind_(kindOf(options_.fd))
{
    fd_ = options_.fd;
    if (kind_ == StreamKind::Pipe) {
        const int own = ownDescription(options_.fd);
        if (own >= 0) {
            fd_ = own;
            ownFd_ = true;
        }
    }
    thread_ = std::thread([this] { run(); });
}

Writer::~Writer()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        endBy_ = std::chrono::steady_clock::now() + options_.endWait;
    }
    changed_.notify_all();
    endRung_.ring();
    thread_.join();
    if (ownFd_)
        ::close(fd_);
}

bool Writer::push(std::string line)
{
    {
        std::lock_guard lock(mutex_);
        if (ending_)
            return false;
        if (queuedBytes_ + line.size() > options_.mostQueuedBytes) {
            ++droppedSinceQueued_;
            return false;
        }
        queuedBytes_ += line.size();
        queue_.push_back({std::move(line), std::exchange(droppedSinceQueued_, 0)});
    }
    changed_.notify_one();
    return true;
}

void Writer::writeNow(std::string_view line)
{
    std::size_t done = 0;
    while (done < line.size() && send(line, done) == Sent::Part) {
    }
}

Writer::Sent Writer::send(std::string_view text, std::size_t& done)
{
    const char* from = text.data() + done;
    std::size_t size = text.size() - done;
    for (;;) {
        ssize_t n = -1;
        if (kind_ == StreamKind::Socket) {
            n = ::send(fd_, from, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (kind_ == StreamKind::Pipe && !ownFd_) {
            // A blocking pipe of others: written only when it has room, and
            // no more than the pipe takes at once while it has any.
            pollfd ready{fd_, POLLOUT, 0};
            if (::poll(&ready, 1, 0) == 0)
                return Sent::Later;
            if ((ready.revents & POLLOUT) == 0)
                return Sent::Gone;
            n = ::write(fd_, from, size < PIPE_BUF ? size : PIPE_BUF);
        } else {
            n = ::write(fd_, from, size);
        }
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            return done == text.size() ? Sent::All : Sent::Part;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Sent::Later : Sent::Gone;
    }
}

void Writer::waitWritable(std::chrono::steady_clock::time_point until)
{
    bool ending = false;
    {
        std::lock_guard lock(mutex_);
        ending = ending_;
        if (ending)
            until = std::min(until, endBy_);
    }
    int timeoutMs = -1;
    if (until != std::chrono::steady_clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    // While the program runs, its end wakes the wait; at the end only the
    // stream and the time are waited for.
    pollfd wait[2] = {{fd_, POLLOUT, 0}, {endRung_.descriptor(), POLLIN, 0}};
    const nfds_t count = ending || endRung_.descriptor() < 0 ? 1 : 2;
    while (::poll(wait, count, timeoutMs) < 0 && errno == EINTR) {
    }
}

bool Writer::writeLine(std::string_view text)
{
    std::size_t done = 0;
    for (;;) {
        switch (send(text, done)) {
        case Sent::All:
            return true;
        case Sent::Gone:
            return false;
        case Sent::Part:
        case Sent::Later:
            break;
        }
        {
            std::lock_guard lock(mutex_);
            if (ending_ && std::chrono::steady_clock::now() >= endBy_)
                return false;
        }
        waitWritable(std::chrono::steady_clock::time_point::max());
    }
}

void Writer::run()
{
    // A pipe whose reader is gone fails the write instead of ending the
    // process, even where the program has not set SIGPIPE aside.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto report = [this] {
        if (unreported_ == 0 || !options_.droppedLine)
            return;
        if (writeLine(options_.droppedLine(unreported_)))
            unreported_ = 0;
    };
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (ending_ && (queue_.empty() || std::chrono::steady_clock::now() >= endBy_))
            break;
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= next.line.size();
        lock.unlock();

        unreported_ += next.droppedBefore;
        report();
        if (!writeLine(next.line))
            ++unreported_;

        lock.lock();
        // Lines dropped after the last one queued are told of once the
        // queue is empty, not only when another line comes.
        if (queue_.empty()) {
            unreported_ += std::exchange(droppedSinceQueued_, 0);
            if (unreported_ > 0 && !ending_) {
                lock.unlock();
                report();
                lock.lock();
            }
        }
    }
}

}  // namespace plat::log
