#include "platform/pulse/streampolicy.h"

#include <QTest>

#include <vector>

using plat::stream::AfterLoss;
using plat::stream::BufferPolicy;
using plat::stream::kMsec;
using plat::stream::kSecond;
using plat::stream::Link;
using plat::stream::StallClock;
using plat::stream::Usec;

Q_DECLARE_METATYPE(plat::stream::Link)

namespace {

// One thing that happens to the buffer: an underrun at a time, or seconds
// of sound played, or the end of a stall at a time.
struct Event {
    enum Kind { Underrun, Played, StallEnded } kind;
    double at;  // ms for Underrun and StallEnded, seconds for Played
};
Event underrunAt(double ms) { return {Event::Underrun, ms}; }
Event played(double seconds) { return {Event::Played, seconds}; }
Event stallEndedAt(double ms) { return {Event::StallEnded, ms}; }

// A stall clock's life: the server asked at a time, or a look at a time.
struct Turn {
    bool asked;
    double ms;
};

constexpr Usec kStart = 1000 * kSecond;  // the monotonic clock is far from 0
Usec at(double ms)
{
    return kStart + static_cast<Usec>(ms * kMsec);
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<Event>)
Q_DECLARE_METATYPE(std::vector<Turn>)

class StreamPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void buffer_data()
    {
        // The program's own start (6 ms) and most (20 ms), so these rows are
        // the policy it plays by.
        QTest::addColumn<std::vector<Event>>("events");
        QTest::addColumn<std::vector<int>>("sizes");  // the buffer after each event, in us
        QTest::newRow("one underrun raises a step")
            << std::vector<Event>{underrunAt(0)} << std::vector<int>{8000};
        QTest::newRow("a second report of the same moment does not")
            << std::vector<Event>{underrunAt(0), underrunAt(100), underrunAt(249)}
            << std::vector<int>{8000, 8000, 8000};
        QTest::newRow("underruns kept apart raise each")
            << std::vector<Event>{underrunAt(0), underrunAt(250), underrunAt(600)}
            << std::vector<int>{8000, 10000, 12000};
        QTest::newRow("never above the most")
            << std::vector<Event>{underrunAt(0), underrunAt(300), underrunAt(600), underrunAt(900), underrunAt(1200),
                                  underrunAt(1500), underrunAt(1800), underrunAt(2100)}
            << std::vector<int>{8000, 10000, 12000, 14000, 16000, 18000, 20000, 20000};
        QTest::newRow("ten calm minutes bring it a step down")
            << std::vector<Event>{underrunAt(0), underrunAt(300), played(599), played(2)}
            << std::vector<int>{8000, 10000, 10000, 8000};
        QTest::newRow("an underrun starts the calm again")
            << std::vector<Event>{underrunAt(0), played(599), underrunAt(600000), played(599), played(2)}
            << std::vector<int>{8000, 8000, 10000, 10000, 8000};
        QTest::newRow("an underrun at the most still starts the calm again")
            << std::vector<Event>{underrunAt(0), underrunAt(300), underrunAt(600), underrunAt(900), underrunAt(1200),
                                  underrunAt(1500), underrunAt(1800), played(500), underrunAt(2200), played(200)}
            << std::vector<int>{8000, 10000, 12000, 14000, 16000, 18000, 20000, 20000, 20000, 20000};
        QTest::newRow("never below the start")
            << std::vector<Event>{underrunAt(0), played(601), played(601), played(601)}
            << std::vector<int>{8000, 6000, 6000, 6000};
        QTest::newRow("the server's own stall raises nothing for a second")
            << std::vector<Event>{stallEndedAt(0), underrunAt(10), underrunAt(500), underrunAt(999), underrunAt(1000)}
            << std::vector<int>{6000, 6000, 6000, 6000, 8000};
    }
    void buffer()
    {
        QFETCH(std::vector<Event>, events);
        QFETCH(std::vector<int>, sizes);
        BufferPolicy policy(BufferPolicy::kStartUsec, BufferPolicy::kMostUsec);
        QCOMPARE(policy.current(), 6000);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const int before = policy.current();
            bool changed = false;
            switch (events[i].kind) {
            case Event::Underrun:
                changed = policy.underrun(at(events[i].at));
                break;
            case Event::Played:
                changed = policy.played(events[i].at);
                break;
            case Event::StallEnded:
                policy.stallEnded(at(events[i].at));
                break;
            }
            QCOMPARE(policy.current(), sizes[i]);
            QCOMPARE(changed, before != sizes[i]);
        }
    }

    void loss_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<Link>("next");
        QTest::addColumn<bool>("timeNextTry");
        // A failed try has its successor timed already; a loss of what
        // answered or played times one.
        QTest::newRow("trying") << Link::Trying << Link::Trying << false;
        QTest::newRow("waiting") << Link::Waiting << Link::Waiting << false;
        QTest::newRow("ready") << Link::Ready << Link::Waiting << true;
        QTest::newRow("playing") << Link::Playing << Link::Waiting << true;
    }
    void loss()
    {
        QFETCH(Link, link);
        QFETCH(Link, next);
        QFETCH(bool, timeNextTry);
        const AfterLoss after = plat::stream::afterLoss(link);
        QCOMPARE(after.link, next);
        QCOMPARE(after.timeNextTry, timeNextTry);
    }

    void socket_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<bool>("forward");
        QTest::newRow("trying") << Link::Trying << true;
        QTest::newRow("waiting") << Link::Waiting << true;
        QTest::newRow("ready: a server answered") << Link::Ready << false;
        QTest::newRow("playing") << Link::Playing << false;
    }
    void socket()
    {
        QFETCH(Link, link);
        QFETCH(bool, forward);
        QCOMPARE(plat::stream::socketBringsTryForward(link), forward);
    }

    void pause_data()
    {
        QTest::addColumn<long>("silentFrames");
        QTest::addColumn<bool>("engineIdle");
        QTest::addColumn<bool>("pause");
        // 0.3 s at 48 kHz is 14400 frames.
        QTest::newRow("a moment of silence") << 4800L << true << false;
        QTest::newRow("exactly 0.3 s") << 14400L << true << false;
        QTest::newRow("over 0.3 s") << 14401L << true << true;
        QTest::newRow("silent, but a song waits for its next note") << 480000L << false << false;
    }
    void pause()
    {
        QFETCH(long, silentFrames);
        QFETCH(bool, engineIdle);
        QFETCH(bool, pause);
        QCOMPARE(plat::stream::pauseDue(silentFrames, 48000.0, engineIdle), pause);
    }

    void stall_data()
    {
        QTest::addColumn<std::vector<Turn>>("turns");
        QTest::addColumn<std::vector<double>>("spans");  // ms rendered into nothing at each look (-1: asked)
        QTest::addColumn<std::vector<double>>("nextLook");  // ms of the next look after each turn
        // Asked every 2 ms: no look finds a stall.
        QTest::newRow("a server that asks")
            << std::vector<Turn>{{true, 0}, {true, 2}, {false, 50}, {true, 60}}
            << std::vector<double>{-1, -1, 0, -1} << std::vector<double>{100, 102, 102, 160};
        // Stopped after a request at 0 with 8 ms in its buffer: from 8 ms on,
        // time passes into nothing, in steps, until it asks again.
        QTest::newRow("a server that stops and runs on")
            << std::vector<Turn>{{true, 0}, {false, 100}, {false, 120}, {false, 140}, {true, 150}, {false, 200}}
            << std::vector<double>{-1, 92, 20, 20, -1, 0} << std::vector<double>{100, 120, 140, 160, 250, 250};
        // A look that comes late (a busy machine) renders at most 200 ms.
        QTest::newRow("a late look")
            << std::vector<Turn>{{true, 0}, {false, 100}, {false, 1000}}
            << std::vector<double>{-1, 92, 200} << std::vector<double>{100, 120, 1020};
    }
    void stall()
    {
        QFETCH(std::vector<Turn>, turns);
        QFETCH(std::vector<double>, spans);
        QFETCH(std::vector<double>, nextLook);
        constexpr Usec kBuffer = 8 * kMsec;
        StallClock clock;
        for (std::size_t i = 0; i < turns.size(); ++i) {
            if (turns[i].asked) {
                const bool wasStalled = clock.stalled();
                QCOMPARE(clock.asked(at(turns[i].ms)), wasStalled);
                QVERIFY(!clock.stalled());
            } else {
                const Usec span = clock.silentSpan(at(turns[i].ms), kBuffer);
                QCOMPARE(static_cast<double>(span) / kMsec, spans[i]);
                QCOMPARE(clock.stalled(), span > 0);
            }
            QCOMPARE(clock.checkAt(), at(nextLook[i]));
        }
        clock.stop();
        QVERIFY(!clock.stalled());
    }
};

QTEST_APPLESS_MAIN(StreamPolicyTest)
#include "streampolicy_test.moc"
