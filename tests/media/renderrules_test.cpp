// The render thread's one rule, checked on the real engine: while it
// renders it allocates nothing, frees nothing and never waits for a lock
// another thread holds, and on the sound server's stream thread nothing is
// asked of the server inside a period. The test binary puts its own malloc
// family and mutex locks in front of the C library's
// (tests/support/renderprobe.h); they count what happens on a thread while
// it is watched, by who made the call. A lock counts as waited for when it
// was not free at once.

#include "tests/media/mediarig.h"
#include "tests/media/smfbuilder.h"
#include "tests/support/privatesoundserver.h"
#include "tests/support/renderprobe.h"

#include "platform/log/log.h"
#include "platform/media/mediacommand.h"
#include "platform/midi/shortmessage.h"
#include "platform/engine/synthengine.h"
#include "platform/synth/builtinsynth.h"

#include <fluidsynth.h>

#include <QStringList>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the render's own code does: the program's and the synthesizer's
// calls; the sound server's client library and the OpenMP runtime are
// counted apart (renderprobe.h).
struct Probe {
    long allocations = 0;
    long frees = 0;
    long waitedLocks = 0;
    probe::Counts all;
};

Probe ofCounts(const probe::Counts& c)
{
    Probe p;
    p.allocations = c.allocationsBy(probe::Who::Program) + c.allocationsBy(probe::Who::Synth);
    p.frees = c.freesBy(probe::Who::Program) + c.freesBy(probe::Who::Synth);
    p.waitedLocks = c.allWaitedLocks();
    p.all = c;
    return p;
}

}  // namespace

using smf::Track;

namespace {

constexpr int kBlock = 256;  // frames per render call, about 5 ms
constexpr int kKeyboardChannel = 15;

// A song that changes instruments in its middle, uses pedals, bends and an
// all-notes-off, and leaves a note for its end to release.
smf::Bytes busySong()
{
    Track t;
    const int programs[] = {0, 19, 73, 48, 56, 24, 40};
    t.control(0, 1, 64, 127).noteOn(0, 9, 36).noteOn(0, 1, 40);
    for (int i = 0; i < 14; ++i) {
        const int ch = i % 3;
        t.program(0, ch, programs[i % 7]).noteOn(0, ch, 55 + i).pitchBend(10, ch, 9000 + 200 * i);
        t.noteOn(0, 9, 38 + i % 4).noteOff(smf::seconds(0.05), ch, 55 + i).noteOff(0, 9, 38 + i % 4);
    }
    t.control(0, 1, 123, 0).control(0, 1, 64, 0).noteOn(0, 2, 70).end(smf::seconds(0.05));
    return smf::file({t});
}

// paced: block by block as an audio device asks for them, so that other
// threads get to act in between.
Probe renderFor(plat::SynthEngine& engine, double seconds, bool paced = false)
{
    const auto period = std::chrono::duration<double>(kBlock / engine.sampleRate());
    auto next = std::chrono::steady_clock::now();
    std::vector<float> left(kBlock), right(kBlock);
    const long blocks = static_cast<long>(seconds * engine.sampleRate() / kBlock);
    probe::Counts total;
    for (long i = 0; i < blocks; ++i) {
        {
            const probe::ThreadWatch watch;
            engine.render(left.data(), right.data(), kBlock);
            (void)engine.isIdle();
            total += watch.counts();
        }
        if (paced) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }
    return ofCounts(total);
}

QString describe(const Probe& p)
{
    return QString("%1 allocations, %2 frees, %3 locks waited for; in all: %4")
        .arg(p.allocations)
        .arg(p.frees)
        .arg(p.waitedLocks)
        .arg(QString::fromStdString(probe::describe(p.all)));
}

using namespace std::chrono_literals;

template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The built-in synthesizer playing on a sound server of the test's own: the
// render runs on the client library's stream thread, as in the program.
class LiveStream {
public:
    bool start(QString* why)
    {
        if (!server_.start()) {
            *why = server_.why();
            return false;
        }
        synth_ = std::make_unique<plat::BuiltinSynth>();
        if (!synth_->openAndWait() || !synth_->serverOutput()) {
            *why = "the synthesizer did not start on the sound server";
            return false;
        }
        if (!waitFor([this] { return output().connected(); }, 10s)) {
            *why = "the stream did not reach the test's sound server";
            return false;
        }
        renderThread_ = probe::threadNamed("threaded-ml");
        if (renderThread_ == 0) {
            *why = "no stream thread named threaded-ml";
            return false;
        }
        return true;
    }
    plat::SynthEngine& engine() const { return *synth_->engine(); }
    plat::ServerOutput& output() const { return *synth_->serverOutput(); }
    pid_t renderThread() const { return renderThread_; }

private:
    PrivateSoundServer server_;  // outlives the stream
    std::unique_ptr<plat::BuiltinSynth> synth_;
    pid_t renderThread_ = 0;
};

// Keeps each line's English text and its values.
class RecordingLog final : public plat::log::Sink {
public:
    RecordingLog() { plat::log::setSink(this); }
    ~RecordingLog() override { plat::log::setSink(nullptr); }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;
    void write(const plat::log::Line& line) override
    {
        QString text = QString::fromUtf8(line.text);
        for (std::size_t i = 0; i < line.values.size(); ++i)
            text.replace(QString("%%1").arg(i + 1), QString::fromUtf8(line.values[i].data(),
                                                                    static_cast<qsizetype>(line.values[i].size())));
        const std::lock_guard lock(mutex_);
        lines_ << text;
    }
    QStringList lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

constexpr int kWakeRounds = 6;

}  // namespace

class RenderRulesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!probe::enabled())
            QSKIP("the sanitizers own malloc; the rule is checked in the plain build");
    }

    // Without this the checks below could pass by counting nothing.
    void probeSeesAllocationsAndWaits()
    {
        std::mutex held;
        std::atomic<bool> locked{false};
        std::thread holder([&] {
            const std::lock_guard lock(held);
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
        while (!locked)
            std::this_thread::yield();
        Probe seen;
        {
            const probe::ThreadWatch watch;
            std::vector<int>* made = new std::vector<int>(100);
            delete made;
            held.lock();
            held.unlock();
            seen = ofCounts(watch.counts());
        }
        holder.join();
        QVERIFY2(seen.allocations >= 2 && seen.frees >= 2 && seen.waitedLocks == 1, qPrintable(describe(seen)));
    }

    void songPlaysWithoutAllocatingOrWaiting()
    {
        MediaRig rig;
        QVERIFY(rig.valid());
        QVERIFY(rig.writeSong("1.mid", busySong()));
        QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
        const Probe seen = renderFor(rig.engine(), 1.2);
        QVERIFY(!rig.media().songPlaying());
        QVERIFY2(seen.allocations == 0 && seen.frees == 0 && seen.waitedLocks == 0, qPrintable(describe(seen)));
    }

    // Songs started, stopped and replaced and the keyboard changing
    // instruments every 100 ms (each a load of samples) from other threads:
    // the render goes on without waiting for any of it.
    void renderNeverWaitsForOtherThreads()
    {
        MediaRig rig;
        QVERIFY(rig.valid());
        QVERIFY(rig.writeSong("1.mid", busySong()));
        QVERIFY(rig.writeSong("2.mid", smf::singleNote(64, 1.0, 40, 4)));
        QVERIFY(rig.synth().open().ok());
        plat::SynthEngine& engine = rig.engine();
        std::atomic<bool> done{false};
        std::thread songs([&] {
            for (int i = 0; !done; ++i) {
                rig.send("play " + std::to_string(i % 2 + 1) + ".mid");
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
                if (i % 3 == 0)
                    rig.send("stop " + std::to_string(i % 2 + 1) + ".mid");
            }
        });
        std::thread keys([&] {
            for (int i = 0; !done; ++i) {
                const auto program = static_cast<std::uint8_t>((i * 37) % 128);
                engine.send(plat::ShortMessage::programChange(kKeyboardChannel, program));
                engine.send(plat::ShortMessage::noteOn(kKeyboardChannel, 60, 100));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                engine.send(plat::ShortMessage::noteOff(kKeyboardChannel, 60));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                engine.releaseKeptPrograms();
            }
        });
        const Probe seen = renderFor(engine, 1.5, true);
        done = true;
        songs.join();
        keys.join();
        rig.send("stop 1.mid");
        rig.send("stop 2.mid");
        QVERIFY2(seen.allocations == 0 && seen.frees == 0 && seen.waitedLocks == 0, qPrintable(describe(seen)));
    }

    // A song that selects more instruments than the synthesizer keeps ready
    // (112) is cut to those it keeps: its program changes to the others
    // keep the channel's instrument, so none is loaded in the render. One
    // line in the log names the file.
    void songWithMoreInstrumentsThanAreKeptLoadsNoneInTheRender()
    {
        RecordingLog log;
        MediaRig rig;
        QVERIFY(rig.valid());
        QVERIFY(rig.writeSong("1.mid", smf::programParade(120, 0.025)));
        QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
        const Probe seen = renderFor(rig.engine(), 3.5);
        QVERIFY(!rig.media().songPlaying());
        QVERIFY2(seen.allocations == 0 && seen.frees == 0 && seen.waitedLocks == 0 && !seen.all.breaksRule(),
                 qPrintable(describe(seen)));
        int soundFont = 0, bank = 0, program = 0;
        {
            const auto control = rig.engine().controlLock();
            fluid_synth_get_program(rig.engine().raw(), 0, &soundFont, &bank, &program);
        }
        QCOMPARE(program, 111);  // programs 0 to 111 are kept; the changes to 112 to 119 are left out
        const QStringList cut = log.lines().filter("more instruments than");
        QCOMPARE(cut.size(), 1);
        QVERIFY2(cut[0].contains("1.mid") && cut[0].contains("120") && cut[0].contains("112"), qPrintable(cut[0]));
    }

    // On the sound server's stream, as the program plays: a note for a paused
    // stream resumes it. The render's thread neither waits for a lock nor
    // allocates of its own meanwhile, and the stream's requests (flush,
    // uncork) are made there, between periods.
    void noteWakesThePausedStreamWithoutWaiting()
    {
        LiveStream live;
        QString why;
        if (!live.start(&why))
            QSKIP(qPrintable(why));
        probe::Counts total;
        for (int round = 0; round < kWakeRounds; ++round) {
            QVERIFY(waitFor([&] { return live.output().paused(); }, 10s));
            const auto key = static_cast<std::uint8_t>(60 + round);
            {
                const probe::TidWatch watch(live.renderThread());
                live.engine().send(plat::ShortMessage::noteOn(kKeyboardChannel, key, 90));
                QVERIFY(waitFor([&] { return !live.output().paused(); }, 2s));
                // The server asks for the note's audio at once.
                std::this_thread::sleep_for(100ms);
                total += watch.counts();
            }
            live.engine().send(plat::ShortMessage::noteOff(kKeyboardChannel, key));
        }
        const Probe seen = ofCounts(total);
        QVERIFY2(!total.breaksRule(), qPrintable(describe(seen)));
        QVERIFY2(total.serverRequests >= 2 * kWakeRounds, qPrintable(describe(seen)));
        // The wake itself, on the note's thread, looks without a lock:
        // whether the stream plays or is paused (and then posts the resume).
        for (const bool paused : {false, true}) {
            QVERIFY(waitFor([&] { return live.output().paused() == paused; }, 10s));
            probe::Counts wake;
            {
                const probe::ThreadWatch watch;
                live.output().wake();
                wake = watch.counts();
            }
            QVERIFY2(wake.locks == decltype(wake.locks){} && wake.allocations == decltype(wake.allocations){},
                     qPrintable(QString::fromStdString(probe::describe(wake))));
        }
    }

    // The stream pauses once the sound is over: the render posts the pause,
    // and the cork and the supervisor's poke come after the period, with no
    // lock.
    void pauseIsAskedBetweenPeriodsWithoutALock()
    {
        LiveStream live;
        QString why;
        if (!live.start(&why))
            QSKIP(qPrintable(why));
        probe::Counts total;
        for (int round = 0; round < kWakeRounds; ++round) {
            QVERIFY(waitFor([&] { return live.output().paused(); }, 10s));
            const auto key = static_cast<std::uint8_t>(60 + round);
            live.engine().send(plat::ShortMessage::noteOn(kKeyboardChannel, key, 90));
            QVERIFY(waitFor([&] { return !live.output().paused(); }, 2s));
            std::this_thread::sleep_for(100ms);
            {
                const probe::TidWatch watch(live.renderThread());
                live.engine().send(plat::ShortMessage::noteOff(kKeyboardChannel, key));
                QVERIFY(waitFor([&] { return live.output().paused(); }, 10s));
                // The cork is asked for after the render posted it.
                QVERIFY(waitFor([&] { return watch.counts().serverRequests > 0; }, 1s));
                std::this_thread::sleep_for(20ms);
                total += watch.counts();
            }
        }
        const Probe seen = ofCounts(total);
        QVERIFY2(!total.breaksRule(), qPrintable(describe(seen)));
    }
};

QTEST_GUILESS_MAIN(RenderRulesTest)
#include "renderrules_test.moc"
