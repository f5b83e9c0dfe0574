#pragma once

#include "platform/realtime/bell.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// Writing the log's lines to standard error without ever waiting for it.
// Standard error may be a pipe that nobody reads any more (a display
// manager's logger that stopped), a pipe whose reader is gone, a terminal
// held with Ctrl+S or the journal's socket: a write that waits there would
// hold whichever thread logged, the window's too. So a line is only put in a
// bounded queue, and a thread of the writer's own hands it to the stream
// without blocking; what finds the queue full, or the stream gone, is
// dropped and counted, and the count is written once the stream takes lines
// again.
namespace plat::log {

// How a descriptor is written to without waiting, found from what it is.
enum class StreamKind {
    Socket,  // the journal's stream: send() with MSG_DONTWAIT
    Pipe,    // a pipe, a FIFO or a terminal: an open file description of our own, non-blocking
    File,    // a regular file, /dev/null and the like, which never hold a write for long
};

// The journal's priority prefix for a line (sd-daemon(3)): "<3>" an error,
// "<4>" a warning, "<6>" information, "<7>" a debug line.
enum class Priority { Critical = 3, Warning = 4, Info = 6, Debug = 7 };
std::string journalPrefix(Priority priority);

// Whether `fd` is the stream the journal gave this process, as systemd says
// in JOURNAL_STREAM ("device:inode"; `journalStream` is its value, or null
// when unset): only then do the lines carry the journal's prefixes.
bool isJournalStream(int fd, const char* journalStream);

// Writes `text` to `fd` as far as it takes it now, for the few lines
// written outside the log (a command line refused, the watcher's last
// word): never waits, and a stream that is full or gone loses them.
void writeWithoutWaiting(int fd, std::string_view text);

struct WriterOptions {
    int fd = 2;
    // The queue's bound, in bytes of lines waiting: as much again as a
    // pipe holds.
    std::size_t mostQueuedBytes = 64 * 1024;
    // How long the writer's end waits to write what is still queued.
    std::chrono::milliseconds endWait{200};
    // The line that tells how many lines were left out, written before the
    // next line that gets through (or once the queue is empty).
    std::function<std::string(std::size_t dropped)> droppedLine;
};

class Writer {
public:
    explicit Writer(WriterOptions options);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Queues one line (with its newline); never waits for the stream.
    // False when it was dropped: the queue is full.
    bool push(std::string line);
    // Writes `line` at once if the stream takes it without waiting, for a
    // line that cannot wait for the thread (the program is about to abort).
    void writeNow(std::string_view line);

    StreamKind kind() const { return kind_; }

private:
    struct Queued {
        std::string line;
        std::size_t droppedBefore = 0;  // lines left out between this one and the one before
    };
    enum class Sent { All, Part, Later, Gone };

    void run();
    // Writes `text` from `done` on; moves `done` past what was taken.
    Sent send(std::string_view text, std::size_t& done);
    // Waits until the stream may take more, the writer ends or `until` comes.
    void waitWritable(std::chrono::steady_clock::time_point until);
    // Writes one whole line, waiting for the stream while it is full; false
    // when the line could not be written (the stream is gone, or the end came).
    bool writeLine(std::string_view text);

    WriterOptions options_;
    StreamKind kind_ = StreamKind::File;
    int fd_ = -1;       // what is written to: options_.fd, or our own description of it
    bool ownFd_ = false;
    rt::Bell endRung_;  // wakes the thread from its wait for the stream

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t droppedSinceQueued_ = 0;  // dropped at a full queue since the last line queued
    bool ending_ = false;
    std::chrono::steady_clock::time_point endBy_{};

    std::size_t unreported_ = 0;  // the writer thread's own: dropped lines not yet told of
    std::thread thread_;
};

}  // namespace plat::log
