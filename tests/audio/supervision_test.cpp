#include "platform/synth/supervision.h"

#include <QTest>

using namespace std::chrono_literals;
using plat::supervision::CardStep;
using plat::supervision::Scene;
using plat::supervision::TimePoint;
using plat::supervision::Verdict;
using Ms = std::chrono::milliseconds;

Q_DECLARE_METATYPE(plat::supervision::CardStep)
Q_DECLARE_METATYPE(plat::supervision::Verdict)

namespace {

constexpr TimePoint kStart = TimePoint() + 1000s;
TimePoint at(int ms)
{
    return kStart + Ms(ms);
}

// A turn `nowMs` after the start, as the supervisor's fields stand then.
struct Seen {
    int nowMs;
    bool serverExpected;
    bool serverUp;
    bool busy;
    bool cardOpen;
    bool cardTried;
    int serverSeenMs;
    int lastBusyMs;
    int cardTryMs;
};
Scene scene(const Seen& s)
{
    return {at(s.nowMs), s.serverExpected, s.serverUp,     s.busy,         s.cardOpen,
            s.cardTried, at(s.serverSeenMs), at(s.lastBusyMs), at(s.cardTryMs), 10s};
}

}  // namespace

Q_DECLARE_METATYPE(Seen)

class SupervisionTest : public QObject {
    Q_OBJECT
private slots:
    void card_data()
    {
        QTest::addColumn<Seen>("seen");
        QTest::addColumn<CardStep>("step");
        //                                     now  expect up   busy  open  tried seen  busyAt tryAt
        QTest::newRow("the server is up, the card open") << Seen{5000, true, true, true, true, true, 5000, 5000, 0}
                                                         << CardStep::ServerTakesOver;
        QTest::newRow("the server is up, no card") << Seen{5000, true, true, false, false, false, 5000, 0, 0}
                                                   << CardStep::ServerTakesOver;
        // No server installed: the card is tried at once, even in silence,
        // so a missing card is told at the start.
        QTest::newRow("no server, first turn") << Seen{0, false, false, false, false, false, 0, 0, 0}
                                               << CardStep::Try;
        QTest::newRow("no server, silent after a failed try") << Seen{3000, false, false, false, false, true, 0, 0, 500}
                                                              << CardStep::Leave;
        QTest::newRow("no server, a key before the next try") << Seen{300, false, false, true, false, true, 0, 300, 500}
                                                              << CardStep::Leave;
        QTest::newRow("no server, a key at the next try") << Seen{500, false, false, true, false, true, 0, 500, 500}
                                                          << CardStep::Try;
        QTest::newRow("no server, card kept through silence") << Seen{60000, false, false, false, true, true, 0, 0, 0}
                                                              << CardStep::Leave;
        // A server expected: the card is left to it for the whole wait.
        QTest::newRow("server expected, gone 9.9 s, a key") << Seen{12900, true, false, true, false, false, 3000, 12900, 0}
                                                            << CardStep::Leave;
        QTest::newRow("server expected, gone 10 s, a key") << Seen{13000, true, false, true, false, false, 3000, 13000, 0}
                                                           << CardStep::Try;
        QTest::newRow("server expected, card open, sounding") << Seen{20000, true, false, true, true, true, 3000, 20000, 0}
                                                              << CardStep::Leave;
        QTest::newRow("server expected, card silent 499 ms") << Seen{20499, true, false, false, true, true, 3000, 20000, 0}
                                                             << CardStep::Leave;
        QTest::newRow("server expected, card silent 500 ms") << Seen{20500, true, false, false, true, true, 3000, 20000, 0}
                                                             << CardStep::Release;
    }
    void card()
    {
        QFETCH(Seen, seen);
        QFETCH(CardStep, step);
        QCOMPARE(plat::supervision::cardStep(scene(seen)), step);
    }

    void verdict_data()
    {
        QTest::addColumn<Verdict>("current");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("nowMs");
        QTest::addColumn<Verdict>("next");
        // The deadline is 10 s after the start.
        QTest::newRow("sound at once") << Verdict::Pending << true << 100 << Verdict::Sound;
        QTest::newRow("still waiting") << Verdict::Pending << false << 9999 << Verdict::Pending;
        QTest::newRow("nothing by the deadline") << Verdict::Pending << false << 10000 << Verdict::Silent;
        QTest::newRow("sound at the deadline") << Verdict::Pending << true << 10000 << Verdict::Sound;
        // Told once: later changes follow the device, not the verdict.
        QTest::newRow("sound, then the server goes") << Verdict::Sound << false << 60000 << Verdict::Sound;
        QTest::newRow("silent, then a server comes") << Verdict::Silent << true << 60000 << Verdict::Silent;
    }
    void verdict()
    {
        QFETCH(Verdict, current);
        QFETCH(bool, playing);
        QFETCH(int, nowMs);
        QFETCH(Verdict, next);
        QCOMPARE(plat::supervision::verdict(current, playing, at(nowMs), at(10000)), next);
    }

    void silentClock_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("runs");
        QTest::newRow("a device plays") << true << true << false;
        QTest::newRow("no device, silence") << false << false << false;
        QTest::newRow("no device, a song plays") << false << true << true;
        QTest::newRow("a device, silence") << true << false << false;
    }
    void silentClock()
    {
        QFETCH(bool, playing);
        QFETCH(bool, busy);
        QFETCH(bool, runs);
        QCOMPARE(plat::supervision::silentClockRuns(playing, busy), runs);
        // A turn on time renders its step; a late one no more than 200 ms.
        QCOMPARE(plat::supervision::silentClockSpan(at(20), at(0)), plat::supervision::Duration(20ms));
        QCOMPARE(plat::supervision::silentClockSpan(at(3000), at(0)), plat::supervision::Duration(200ms));
    }

    void nextTurn_data()
    {
        QTest::addColumn<Seen>("after");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<bool>("clockRunning");
        QTest::addColumn<int>("turnMs");  // -1: only news wakes it
        //                                         now  expect up   busy  open  tried seen  busyAt tryAt
        QTest::newRow("the server plays") << Seen{5000, true, true, true, false, false, 5000, 5000, 0} << Verdict::Sound
                                          << false << -1;
        QTest::newRow("the server plays, before the verdict")
            << Seen{50, true, true, false, false, false, 50, 0, 0} << Verdict::Pending << false << 10000;
        QTest::newRow("waiting for the verdict") << Seen{50, true, false, false, false, false, 0, 0, 0}
                                                 << Verdict::Pending << false << 10000;
        QTest::newRow("a key while the server is awaited")
            << Seen{3000, true, false, true, false, false, 2000, 3000, 0} << Verdict::Sound << true << 3020;
        QTest::newRow("the wait for the server ends first")
            << Seen{11990, true, false, true, false, false, 2000, 11990, 0} << Verdict::Sound << false << 12000;
        QTest::newRow("the card's next try") << Seen{13000, true, false, true, false, true, 2000, 13000, 14000}
                                             << Verdict::Silent << false << 14000;
        QTest::newRow("the card stands in: look for silence")
            << Seen{13000, true, false, true, true, true, 2000, 13000, 0} << Verdict::Sound << false << 13500;
        QTest::newRow("the card where no server is expected")
            << Seen{13000, false, false, true, true, true, 0, 13000, 0} << Verdict::Sound << false << -1;
        QTest::newRow("silent, no card, no server") << Seen{13000, false, false, false, false, true, 0, 0, 14000}
                                                    << Verdict::Silent << false << -1;
    }
    void nextTurn()
    {
        QFETCH(Seen, after);
        QFETCH(Verdict, verdict);
        QFETCH(bool, clockRunning);
        QFETCH(int, turnMs);
        const TimePoint turn = plat::supervision::nextTurn(scene(after), verdict, at(10000), clockRunning);
        QCOMPARE(turn, turnMs < 0 ? TimePoint::max() : at(turnMs));
    }

    // The stream's thread writes nothing: what it leaves for the log (a
    // raised buffer, FluidSynth's words from a render) is looked for every
    // half second while the stream plays, and only then.
    void nextTurnLooksAtTheLogWhileTheStreamPlays_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<bool>("streamPlaying");
        QTest::addColumn<int>("verdictMs");  // the pending verdict's deadline; -1: decided
        QTest::addColumn<int>("turnMs");     // -1: only news wakes it
        QTest::newRow("the stream plays") << true << true << -1 << 5500;
        QTest::newRow("the stream paused for silence") << true << false << -1 << -1;
        QTest::newRow("the verdict is due first") << true << true << 5200 << 5200;
        QTest::newRow("no server: the card's try, no look") << false << true << -1 << 0;
    }
    void nextTurnLooksAtTheLogWhileTheStreamPlays()
    {
        QFETCH(bool, serverUp);
        QFETCH(bool, streamPlaying);
        QFETCH(int, verdictMs);
        QFETCH(int, turnMs);
        Scene after = scene(Seen{5000, false, serverUp, true, false, true, 5000, 5000, 0});
        after.streamPlaying = streamPlaying;
        const Verdict verdict = verdictMs < 0 ? Verdict::Sound : Verdict::Pending;
        const TimePoint turn = plat::supervision::nextTurn(after, verdict, at(verdictMs), false);
        QCOMPARE(turn, turnMs < 0 ? TimePoint::max() : at(turnMs));
    }
};

QTEST_APPLESS_MAIN(SupervisionTest)
#include "supervision_test.moc"
