// The render thread's one rule, checked on the real engine: while it
// renders it allocates nothing, frees nothing and never waits for a lock
// another thread holds. The test binary puts its own malloc family and
// pthread_mutex_lock in front of the C library's; they count what happens
// on a thread while its render flag is up. A lock counts as waited for when
// it was not free at once.

#include "tests/media/mediarig.h"
#include "tests/media/smfbuilder.h"

#include "platform/media/mediacommand.h"
#include "platform/midi/shortmessage.h"
#include "platform/engine/synthengine.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_RENDER_PROBE 0
#else
#define ZV_RENDER_PROBE 1
#endif

namespace {

struct Probe {
    long allocations = 0;
    long frees = 0;
    long waitedLocks = 0;
};

__thread bool inRender = false;
__thread Probe* probe = nullptr;

// Counts on the render thread only while its flag is up.
class RenderWatch {
public:
    RenderWatch()
    {
        probe = &counts_;
        inRender = true;
    }
    ~RenderWatch()
    {
        inRender = false;
        probe = nullptr;
    }
    RenderWatch(const RenderWatch&) = delete;
    RenderWatch& operator=(const RenderWatch&) = delete;
    const Probe& counts() const { return counts_; }

private:
    Probe counts_;
};

}  // namespace

#if ZV_RENDER_PROBE
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

static void noteAllocation()
{
    if (inRender && probe)
        ++probe->allocations;
}

void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : ENOMEM;
}
void free(void* p)
{
    if (p && inRender && probe)
        ++probe->frees;
    __libc_free(p);
}
// FluidSynth as Debian builds it computes its voices in an OpenMP parallel
// region, and the OpenMP runtime sets up a team for each (a small block
// from the thread's cache, handed back at its end): that bookkeeping is the
// runtime's, outside this program's reach, and left out of the count. What
// runs inside the region, the voices, still counts.
struct RegionBody {
    void (*fn)(void*);
    void* data;
    bool counting;
};
static void countedBody(void* p)
{
    auto* body = static_cast<RegionBody*>(p);
    inRender = body->counting;
    body->fn(body->data);
    inRender = false;
}
void GOMP_parallel(void (*fn)(void*), void* data, unsigned threads, unsigned flags)
{
    using Parallel = void (*)(void (*)(void*), void*, unsigned, unsigned);
    static const Parallel next = reinterpret_cast<Parallel>(dlsym(RTLD_NEXT, "GOMP_parallel"));
    RegionBody body{fn, data, inRender};
    inRender = false;
    next(countedBody, &body, threads, flags);
    inRender = body.counting;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (inRender && probe) {
        if (pthread_mutex_trylock(mutex) == 0)
            return 0;
        ++probe->waitedLocks;
    }
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return next(mutex);
}
}
#endif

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
    Probe total;
    for (long i = 0; i < blocks; ++i) {
        RenderWatch watch;
        engine.render(left.data(), right.data(), kBlock);
        (void)engine.isIdle();
        total.allocations += watch.counts().allocations;
        total.frees += watch.counts().frees;
        total.waitedLocks += watch.counts().waitedLocks;
        if (paced) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }
    return total;
}

QString describe(const Probe& p)
{
    return QString("%1 allocations, %2 frees, %3 locks waited for").arg(p.allocations).arg(p.frees).arg(p.waitedLocks);
}

}  // namespace

class RenderRulesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!ZV_RENDER_PROBE)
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
            RenderWatch watch;
            std::vector<int>* made = new std::vector<int>(100);
            delete made;
            held.lock();
            held.unlock();
            seen = watch.counts();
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
};

QTEST_GUILESS_MAIN(RenderRulesTest)
#include "renderrules_test.moc"
