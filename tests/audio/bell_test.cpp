// The bell one thread wakes another with: a ring before the wait ends it at
// once, rings before a look add up to one, a wait without a ring keeps its
// time, and a ring from another thread ends a wait with no time limit.

#include "platform/realtime/bell.h"

#include <QTest>

#include <poll.h>

#include <chrono>
#include <thread>

namespace {

using Clock = plat::rt::Bell::Clock;
using namespace std::chrono_literals;

bool readable(const plat::rt::Bell& bell)
{
    pollfd fd{bell.descriptor(), POLLIN, 0};
    return ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN);
}

}  // namespace

class BellTest : public QObject {
    Q_OBJECT

private slots:
    void aRingBeforeTheWaitEndsItAtOnce()
    {
        plat::rt::Bell bell;
        QVERIFY(bell.descriptor() >= 0);
        bell.ring();
        const Clock::time_point start = Clock::now();
        bell.waitUntil(Clock::time_point::max());
        QVERIFY(Clock::now() - start < 1s);
    }

    void ringsBeforeALookAreOne()
    {
        plat::rt::Bell bell;
        QVERIFY(!readable(bell));
        bell.ring();
        bell.ring();
        bell.ring();
        QVERIFY(readable(bell));
        bell.clear();
        QVERIFY(!readable(bell));
        bell.clear();  // nothing to clear: returns at once
        QVERIFY(!readable(bell));
    }

    void aWaitWithoutARingKeepsItsTime()
    {
        plat::rt::Bell bell;
        const Clock::time_point start = Clock::now();
        bell.waitUntil(start + 50ms);
        const Clock::duration waited = Clock::now() - start;
        QVERIFY(waited >= 50ms);
        QVERIFY(waited < 2s);
        bell.waitUntil(start);  // a time gone by: at once
    }

    void anotherThreadsRingEndsTheWait()
    {
        plat::rt::Bell bell;
        std::thread ringer([&bell] {
            std::this_thread::sleep_for(20ms);
            bell.ring();
        });
        const Clock::time_point start = Clock::now();
        bell.waitUntil(Clock::time_point::max());
        ringer.join();
        QVERIFY(Clock::now() - start < 5s);
        QVERIFY(readable(bell));
    }
};

QTEST_GUILESS_MAIN(BellTest)
#include "bell_test.moc"
