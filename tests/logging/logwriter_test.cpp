// The writer that takes the log to standard error: a stream that is full,
// has lost its reader or is the journal's never holds the thread that logs,
// and what was left out is told of, in its place, once the stream drains.

#include "platform/log/logwriter.h"
#include "tests/support/ownedfd.h"

#include <QTest>

#include <chrono>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Both ends closed with the pipe, also when a failed check returns early.
struct Pipe {
    OwnedFd read;
    OwnedFd write;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read.reset(fds[0]);
            write.reset(fds[1]);
        }
    }
    void closeRead() { read.reset(); }
};

// Fills a blocking pipe's buffer from a descriptor of its own, as an
// unread pipe is when the program starts.
void fill(int writeEnd)
{
    const std::string path = "/proc/self/fd/" + std::to_string(writeEnd);
    const OwnedFd own(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    QVERIFY(own.valid());
    const std::string block(4096, 'x');
    while (::write(own.get(), block.data(), block.size()) > 0) {
    }
}

// Everything readable from `fd` until `until` passes with nothing more.
std::string readAll(int fd, std::chrono::milliseconds quiet = std::chrono::milliseconds(500))
{
    std::string got;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            return got;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return got;
        got.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string line(int i)
{
    return "line " + std::to_string(i) + "\n";
}

plat::log::WriterOptions optionsFor(int fd, std::size_t mostQueued)
{
    plat::log::WriterOptions options;
    options.fd = fd;
    options.mostQueuedBytes = mostQueued;
    options.droppedLine = [](std::size_t n) { return "left out " + std::to_string(n) + "\n"; };
    return options;
}

}  // namespace

class LogWriterTest : public QObject {
    Q_OBJECT

private slots:
    // The lines a full pipe cannot take wait in the queue; those that find
    // the queue full are counted, and the count comes where they were
    // left out once the reader drains the pipe, before the lines after them.
    void fullPipeHoldsNobodyAndTellsWhatWasLeftOut()
    {
        Pipe pipe;
        QVERIFY(pipe.write.get() >= 0);
        fill(pipe.write.get());
        const std::size_t mostQueued = line(0).size() * 10;
        {
            plat::log::Writer writer(optionsFor(pipe.write.get(), mostQueued));
            QCOMPARE(writer.kind(), plat::log::StreamKind::Pipe);
            const auto start = Clock::now();
            int kept = 0;
            for (int i = 0; i < 1000; ++i)
                kept += writer.push(line(i)) ? 1 : 0;
            QVERIFY2(Clock::now() - start < std::chrono::milliseconds(500), "pushing waited for the pipe");
            QVERIFY2(kept <= 11, qPrintable(QString::number(kept)));
            // The reader comes back: first the pipe's old contents, then ours.
            const std::string drained = readAll(pipe.read.get(), std::chrono::milliseconds(300));
            QVERIFY(drained.size() > 4096);
            const std::string after = drained.substr(drained.find_first_not_of('x'));
            // One line may have been taken by the thread before the queue filled.
            std::string expected;
            for (int i = 0; i < kept; ++i)
                expected += line(i);
            expected += "left out " + std::to_string(1000 - kept) + "\n";
            QCOMPARE(after, expected);
            // Lines after the gap come after its count.
            QVERIFY(writer.push(line(2000)));
            QCOMPARE(readAll(pipe.read.get()), line(2000));
        }
    }

    // A pipe without a reader: every line is lost, nothing ends the
    // process (SIGPIPE is left at its default here), nothing waits.
    void pipeWithoutReaderEndsNothing()
    {
        Pipe pipe;
        pipe.closeRead();
        const auto start = Clock::now();
        {
            plat::log::Writer writer(optionsFor(pipe.write.get(), 1 << 16));
            for (int i = 0; i < 100; ++i)
                writer.push(line(i));
        }
        QVERIFY(Clock::now() - start < std::chrono::milliseconds(1000));
    }

    // The writer's own description of the pipe is non-blocking; the one the
    // program shares with its parent stays as it was.
    void sharedDescriptionKeepsItsFlags()
    {
        Pipe pipe;
        const int before = ::fcntl(pipe.write.get(), F_GETFL);
        {
            plat::log::Writer writer(optionsFor(pipe.write.get(), 1 << 16));
            QVERIFY(writer.push(line(1)));
            QCOMPARE(readAll(pipe.read.get()), line(1));
            QCOMPARE(::fcntl(pipe.write.get(), F_GETFL), before);
        }
        QVERIFY((before & O_NONBLOCK) == 0);
    }

    // The journal's stream is a socket: a full one is not waited for
    // either, and the writer's end comes within its time.
    void fullSocketIsNotWaitedFor()
    {
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
        const OwnedFd writeEnd(fds[0]);
        const OwnedFd readEnd(fds[1]);
        const int small = 4096;
        ::setsockopt(writeEnd.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        const auto start = Clock::now();
        {
            plat::log::WriterOptions options = optionsFor(writeEnd.get(), 1 << 16);
            options.endWait = std::chrono::milliseconds(100);
            plat::log::Writer writer(std::move(options));
            QCOMPARE(writer.kind(), plat::log::StreamKind::Socket);
            for (int i = 0; i < 20000; ++i)
                writer.push(line(i));
        }
        QVERIFY(Clock::now() - start < std::chrono::milliseconds(1000));
        const std::string got = readAll(readEnd.get(), std::chrono::milliseconds(100));
        QVERIFY(got.starts_with(line(0)));
    }

    // What is queued when the writer ends is written, where the stream takes it.
    void endWritesWhatIsQueued()
    {
        Pipe pipe;
        {
            plat::log::Writer writer(optionsFor(pipe.write.get(), 1 << 16));
            for (int i = 0; i < 50; ++i)
                QVERIFY(writer.push(line(i)));
        }
        std::string expected;
        for (int i = 0; i < 50; ++i)
            expected += line(i);
        QCOMPARE(readAll(pipe.read.get()), expected);
    }

    void journalStreamIsRecognised()
    {
        Pipe pipe;
        struct stat st {};
        QVERIFY(::fstat(pipe.write.get(), &st) == 0);
        const std::string mine = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        const std::string other = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1);
        QVERIFY(plat::log::isJournalStream(pipe.write.get(), mine.c_str()));
        QVERIFY(!plat::log::isJournalStream(pipe.write.get(), other.c_str()));
        QVERIFY(!plat::log::isJournalStream(pipe.write.get(), nullptr));
        QVERIFY(!plat::log::isJournalStream(pipe.write.get(), ""));
        QVERIFY(!plat::log::isJournalStream(pipe.write.get(), (mine + "x").c_str()));
        QCOMPARE(plat::log::journalPrefix(plat::log::Priority::Critical), std::string("<3>"));
        QCOMPARE(plat::log::journalPrefix(plat::log::Priority::Warning), std::string("<4>"));
        QCOMPARE(plat::log::journalPrefix(plat::log::Priority::Info), std::string("<6>"));
        QCOMPARE(plat::log::journalPrefix(plat::log::Priority::Debug), std::string("<7>"));
    }
};

QTEST_GUILESS_MAIN(LogWriterTest)
#include "logwriter_test.moc"
