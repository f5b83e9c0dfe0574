/*
 * Stands in front of the allocator, the mutex locks, GOMP_parallel and some PulseAudio stream
 * calls, and counts what a watched thread does through them. Allocations and locks are put down to
 * a caller by finding the return address in ranges, which learnLibraries() fills; both watches run
 * it before they count. note() adds either to the Counts that a ThreadWatch hangs on its own
 * thread or to the global atomics that a TidWatch reads from another. The thread-local flags
 * inPeriod and inOpenMP carry an outer hook's context to the hooks called inside it. Sanitizer
 * builds leave the hooks out, so the watches report zeros.
 */
#include "tests/support/renderprobe.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_RENDER_PROBE 0
#else
#define ZV_RENDER_PROBE 1
#endif

namespace probe {
namespace {

// kKinds stays last: it is the number of kinds and sizes tidCounts.
enum Kind { kAlloc, kFree, kLock, kWait, kRequest, kRequestInPeriod, kKinds };

// Where each shared object of note lies; any other address is the program's.
struct Range {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    Who who = Who::Program;
};
// Fixed storage, so that filling the table allocates nothing; learnLibraries() stops at this many
// entries.
constexpr int kMostRanges = 256;
Range ranges[kMostRanges];
std::atomic<int> rangeCount{0};

[[maybe_unused]] Who whoAt(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    // Pairs with the release store at the end of learnLibraries(): whoever sees the count also
    // sees the entries below it written.
    const int n = rangeCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        // The end is exclusive, as in /proc/self/maps: a mapping 1000-2000 holds 1fff but not
        // 2000.
        if (at >= ranges[i].from && at < ranges[i].to)
            return ranges[i].who;
    }
    return Who::Program;
}

// The calling thread's counts (ThreadWatch), or those of the thread watched
// by id (TidWatch), which another thread reads as they grow.
__thread Counts* threadCounts = nullptr;
// The thread's id, asked of the kernel once and then kept; 0 means not asked yet, as no thread has
// that id.
__thread pid_t ownTid = 0;
[[maybe_unused]] __thread bool inPeriod = false;
// Inside the OpenMP runtime's own set-up and end of a parallel region (the
// runtime frees with tail calls, whose return address is its caller's).
[[maybe_unused]] __thread bool inOpenMP = false;
std::atomic<pid_t> watchedTid{0};
// Atomic because the watched thread adds while the thread that holds the TidWatch reads.
std::atomic<long> tidCounts[kKinds][kWhoCount];

bool onWatchedTid()
{
    const pid_t wanted = watchedTid.load(std::memory_order_relaxed);
    // With no TidWatch alive the answer comes before any system call, which keeps unwatched
    // threads cheap, as this runs on each hooked allocation and lock.
    if (wanted == 0)
        return false;
    if (ownTid == 0)
        ownTid = static_cast<pid_t>(syscall(SYS_gettid));
    return ownTid == wanted;
}

[[maybe_unused]] bool watching()
{
    return threadCounts || onWatchedTid();
}

[[maybe_unused]] void note(Kind kind, Who who)
{
    const int w = static_cast<int>(who);
    // A ThreadWatch goes first: while one counts on this thread, a TidWatch on the same thread
    // gets nothing.
    if (Counts* c = threadCounts) {
        switch (kind) {
        case kAlloc: ++c->allocations[w]; break;
        case kFree: ++c->frees[w]; break;
        case kLock: ++c->locks[w]; break;
        case kWait: ++c->waitedLocks[w]; break;
        // Requests are one total in Counts, so the caller is dropped here; tidCounts keeps it and
        // TidWatch::counts() adds the columns up.
        case kRequest: ++c->serverRequests; break;
        case kRequestInPeriod: ++c->serverRequestsInPeriod; break;
        default: break;
        }
        return;
    }
    if (onWatchedTid())
        tidCounts[kind][w].fetch_add(1, std::memory_order_relaxed);
}

Who classify(const char* path)
{
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    // Only the start of the file name is compared, so version suffixes do not matter and
    // libpulsecommon matches as well: "/usr/lib/libpulse.so.0" gives "libpulse.so.0", whose first
    // 8 characters decide.
    if (std::strncmp(base, "libpulse", 8) == 0)
        return Who::ClientLibrary;
    if (std::strncmp(base, "libgomp", 7) == 0)
        return Who::OpenMP;
    for (const char* synth : {"libfluidsynth", "libglib", "libgthread", "libsndfile", "libinstpatch"}) {
        if (std::strncmp(base, synth, std::strlen(synth)) == 0)
            return Who::Synth;
    }
    return Who::Program;
}

// Read without stdio, so that learning allocates nothing on a watched thread.
char maps[1 << 20];

}  // namespace

const char* name(Who who)
{
    switch (who) {
    case Who::Program: return "the program's";
    case Who::Synth: return "the synthesizer's";
    case Who::ClientLibrary: return "the sound server client library's";
    case Who::OpenMP: return "the OpenMP runtime's";
    }
    return "?";
}

bool enabled()
{
    return ZV_RENDER_PROBE != 0;
}

void learnLibraries()
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::size_t used = 0;
    // The kernel hands the list out in pieces, so one read is not enough. The last byte of the
    // buffer is kept free for the terminator that the parsing below relies on.
    while (used < sizeof maps - 1) {
        const ssize_t n = ::read(fd, maps + used, sizeof maps - 1 - used);
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    maps[used] = '\0';
    int count = 0;
    for (char* line = maps; *line && count < kMostRanges;) {
        char* end = std::strchr(line, '\n');
        if (end)
            *end = '\0';
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        int pathAt = 0;
        // Skipped fields and %n do not add to sscanf's result, so 3 means range and permissions
        // were read, and pathAt stays 0 if the line ends before the later fields. From "1000-2000
        // r-xp 0 08:01 42 /lib/libgomp.so.1" come from = 0x1000, to = 0x2000 and pathAt at the
        // slash. Only executable mappings matter, since a return address lies in code; the slash
        // rules out anonymous memory and names like [stack].
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &from, &to, perms, &pathAt) >= 3 && perms[2] == 'x'
            && pathAt > 0 && line[pathAt] == '/') {
            const Who who = classify(line + pathAt);
            // Ranges of the program are left out, as whoAt() answers Program for whatever it does
            // not find; this saves room in the table.
            if (who != Who::Program)
                ranges[count++] = Range{from, to, who};
        }
        if (!end)
            break;
        line = end + 1;
    }
    // Stored after the entries, so that a hook on another thread never takes the new count before
    // they are filled in.
    rangeCount.store(count, std::memory_order_release);
}

long Counts::allWaitedLocks() const
{
    long n = 0;
    for (long w : waitedLocks)
        n += w;
    return n;
}

bool Counts::breaksRule() const
{
    // Allocations and frees of the client library and the OpenMP runtime are allowed, and so are
    // locks others than the program get at once. With 3 allocations by the client library and 5
    // free locks taken by the synthesizer each sum is 0 and the answer is false; a single waited
    // lock, whoever took it, makes it true.
    return allocationsBy(Who::Program) + allocationsBy(Who::Synth) + freesBy(Who::Program) + freesBy(Who::Synth) > 0
           || allWaitedLocks() > 0 || locksBy(Who::Program) > 0 || serverRequestsInPeriod > 0;
}

Counts& Counts::operator+=(const Counts& other)
{
    for (int w = 0; w < kWhoCount; ++w) {
        allocations[w] += other.allocations[w];
        frees[w] += other.frees[w];
        locks[w] += other.locks[w];
        waitedLocks[w] += other.waitedLocks[w];
    }
    serverRequests += other.serverRequests;
    serverRequestsInPeriod += other.serverRequestsInPeriod;
    return *this;
}

// Watches nest: the outer one's counts are kept in previous_ and put back at the end. They must
// therefore end in reverse order, and on the thread that began them, since the current counts hang
// on a thread-local pointer.
ThreadWatch::ThreadWatch() : previous_(threadCounts)
{
    // Nothing is hung on the thread while the libraries are learned and the new Counts is
    // allocated, so an outer ThreadWatch does not count the probe's own work.
    threadCounts = nullptr;
    learnLibraries();
    threadCounts = new Counts;
}

ThreadWatch::~ThreadWatch()
{
    Counts* mine = threadCounts;
    threadCounts = previous_;
    delete mine;
}

// Reads through the thread-local pointer, so call it on the watched thread, and on the innermost
// watch when several are nested.
Counts ThreadWatch::counts() const
{
    Counts* mine = threadCounts;
    threadCounts = nullptr;  // the copy is not the render's
    Counts copy = *mine;
    threadCounts = mine;
    return copy;
}

// There is one watched id and one table of counts for the whole process, so only one TidWatch may
// live at a time: a second would reset the first one's counts, and the end of either stops the
// counting.
TidWatch::TidWatch(pid_t tid)
{
    learnLibraries();
    for (auto& kind : tidCounts) {
        for (auto& who : kind)
            who.store(0, std::memory_order_relaxed);
    }
    // Stored last, because the thread starts to count once it sees its id; clearing the table
    // afterwards would lose what it had already noted.
    watchedTid.store(tid, std::memory_order_seq_cst);
}

TidWatch::~TidWatch()
{
    watchedTid.store(0, std::memory_order_seq_cst);
}

// Each number is loaded by itself, so while the thread runs, the totals may come from slightly
// different moments.
Counts TidWatch::counts() const
{
    Counts c;
    for (int w = 0; w < kWhoCount; ++w) {
        c.allocations[w] = tidCounts[kAlloc][w].load(std::memory_order_relaxed);
        c.frees[w] = tidCounts[kFree][w].load(std::memory_order_relaxed);
        c.locks[w] = tidCounts[kLock][w].load(std::memory_order_relaxed);
        c.waitedLocks[w] = tidCounts[kWait][w].load(std::memory_order_relaxed);
        c.serverRequests += tidCounts[kRequest][w].load(std::memory_order_relaxed);
        c.serverRequestsInPeriod += tidCounts[kRequestInPeriod][w].load(std::memory_order_relaxed);
    }
    return c;
}

// Compares with the name the kernel keeps, which is at most 15 characters; a longer wanted name
// matches nothing. The first match ends the search.
pid_t threadNamed(const std::string& wanted)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    pid_t found = 0;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        FILE* f = std::fopen(path.c_str(), "r");
        // A thread may end between the listing and this open; it is passed over, not taken as an
        // error.
        if (!f)
            continue;
        char comm[64] = {};
        if (std::fgets(comm, sizeof comm, f)) {
            // The kernel ends the name with a line feed, which would spoil the comparison.
            comm[std::strcspn(comm, "\n")] = '\0';
            if (wanted == comm)
                found = static_cast<pid_t>(std::atol(entry->d_name));
        }
        std::fclose(f);
        if (found)
            break;
    }
    closedir(tasks);
    return found;
}

std::string describe(const Counts& c)
{
    // Gives the total and then the callers that are not zero: {0, 0, 3, 0} becomes "3 allocations
    // (3 the sound server client library's)", and all zeros "0 allocations" without brackets.
    const auto split = [&c](const std::array<long, kWhoCount>& values, const char* what) {
        long total = 0;
        for (long v : values)
            total += v;
        std::string s = std::to_string(total) + " " + what;
        std::string parts;
        for (int w = 0; w < kWhoCount; ++w) {
            if (values[w] == 0)
                continue;
            parts += (parts.empty() ? "" : ", ") + std::to_string(values[w]) + " " + name(static_cast<Who>(w));
        }
        (void)c;
        return parts.empty() ? s : s + " (" + parts + ")";
    };
    return split(c.allocations, "allocations") + ", " + split(c.frees, "frees") + ", " + split(c.locks, "locks taken")
           + ", " + split(c.waitedLocks, "locks waited for") + ", " + std::to_string(c.serverRequests)
           + " requests to the sound server (" + std::to_string(c.serverRequestsInPeriod) + " inside a period)";
}

}  // namespace probe

#if ZV_RENDER_PROBE
using probe::Who;

extern "C" {
// The C library's own entry points under their internal names. They need no dlsym, which may
// itself allocate and so call back into the hook that is looking for its successor.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

// A macro and not a function, since __builtin_return_address(0) must be read in the hook itself;
// in a helper it would give an address inside the probe.
#define ZV_WHO() (probe::inOpenMP ? Who::OpenMP : probe::whoAt(__builtin_return_address(0)))
// The table is searched only on a watched thread. The do-while makes one statement of it, so it
// can follow an if without braces, as in free().
#define ZV_NOTE(kind) \
    do { \
        if (probe::watching()) \
            probe::note(kind, ZV_WHO()); \
    } while (0)

void* malloc(std::size_t size)
{
    ZV_NOTE(probe::kAlloc);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    ZV_NOTE(probe::kAlloc);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    // Counted as one allocation, whether the block grows in place or moves; the release of an old
    // block is not counted as a free.
    ZV_NOTE(probe::kAlloc);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    ZV_NOTE(probe::kAlloc);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    ZV_NOTE(probe::kAlloc);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    ZV_NOTE(probe::kAlloc);
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : ENOMEM;
}
void free(void* p)
{
    // Freeing null does nothing, so it is not counted.
    if (p)
        ZV_NOTE(probe::kFree);
    __libc_free(p);
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (probe::watching()) {
        const Who who = ZV_WHO();
        probe::note(probe::kLock, who);
        // Trying first tells whether the mutex was free. Success already holds it, so the call
        // must return here: going on to the real lock would take it a second time and hang on a
        // plain mutex.
        if (pthread_mutex_trylock(mutex) == 0)
            return 0;
        probe::note(probe::kWait, who);
    }
    using Lock = int (*)(pthread_mutex_t*);
    // RTLD_NEXT looks behind this definition in the search order; an ordinary call by name would
    // come back here.
    static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return next(mutex);
}

// GLib's plain mutex waits on a futex of its own, not through the above.
void g_mutex_lock(void* mutex)
{
    using Lock = void (*)(void*);
    using TryLock = int (*)(void*);
    static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "g_mutex_lock"));
    static const TryLock tryNext = reinterpret_cast<TryLock>(dlsym(RTLD_NEXT, "g_mutex_trylock"));
    if (probe::watching()) {
        const Who who = ZV_WHO();
        probe::note(probe::kLock, who);
        // GLib returns nonzero when it got the lock, the reverse of pthread_mutex_trylock.
        if (tryNext(mutex))
            return;
        probe::note(probe::kWait, who);
    }
    next(mutex);
}

// FluidSynth as Debian builds it computes its voices in an OpenMP parallel
// region of every 64 frames; what the runtime does to set it up and end it
// is its own, what runs inside (the voices) is the synthesizer's.
struct RegionBody {
    void (*fn)(void*);
    void* data;
};
// Runs on every thread of the team. On the calling thread it lifts the flag set by GOMP_parallel,
// so that work in the body is told by return address again, and sets it back for the runtime's end
// of the region.
static void regionBody(void* p)
{
    const auto* body = static_cast<const RegionBody*>(p);
    const bool was = probe::inOpenMP;
    probe::inOpenMP = false;
    body->fn(body->data);
    probe::inOpenMP = was;
}
void GOMP_parallel(void (*fn)(void*), void* data, unsigned threads, unsigned flags)
{
    using Parallel = void (*)(void (*)(void*), void*, unsigned, unsigned);
    static const Parallel next = reinterpret_cast<Parallel>(dlsym(RTLD_NEXT, "GOMP_parallel"));
    RegionBody body{fn, data};
    const bool was = probe::inOpenMP;
    probe::inOpenMP = true;
    next(regionBody, &body, threads, flags);
    probe::inOpenMP = was;
}

// The sound server's stream: its period (the write callback) and the
// requests our code makes of the server.
struct pa_stream;
struct pa_operation;
struct pa_buffer_attr;
using StreamRequestCb = void (*)(pa_stream*, std::size_t, void*);
using StreamSuccessCb = void (*)(pa_stream*, int, void*);
}

namespace {
struct Period {
    StreamRequestCb callback = nullptr;
    void* userdata = nullptr;
};
// Slots are handed out in turn and not allocated. The seventeenth registration writes the first
// slot again, so no more than 16 callbacks may be in use at once.
Period periods[16];
std::atomic<unsigned> nextPeriod{0};

// Registered in place of the real callback, with its Period as user data; the real callback still
// gets its own user data. The old flag is put back, not simply cleared, so a nested call does not
// end the outer period.
void inPeriod(pa_stream* s, std::size_t bytes, void* p)
{
    const auto* period = static_cast<const Period*>(p);
    const bool was = probe::inPeriod;
    probe::inPeriod = true;
    period->callback(s, bytes, period->userdata);
    probe::inPeriod = was;
}

// A request inside a period is noted under both kinds, so one such cork gives serverRequests 1 and
// serverRequestsInPeriod 1.
void noteRequest()
{
    if (!probe::watching())
        return;
    probe::note(probe::kRequest, Who::Program);
    if (probe::inPeriod)
        probe::note(probe::kRequestInPeriod, Who::Program);
}

template <typename F>
F nextOf(const char* symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}
}  // namespace

extern "C" {
void pa_stream_set_write_callback(pa_stream* s, StreamRequestCb callback, void* userdata)
{
    using Set = void (*)(pa_stream*, StreamRequestCb, void*);
    static const Set next = nextOf<Set>("pa_stream_set_write_callback");
    // Null takes the callback away and must reach the library as null; wrapped, it would leave
    // inPeriod() calling a null pointer.
    if (!callback) {
        next(s, nullptr, nullptr);
        return;
    }
    Period* period = &periods[nextPeriod.fetch_add(1) % 16];
    *period = Period{callback, userdata};
    next(s, inPeriod, period);
}

pa_operation* pa_stream_cork(pa_stream* s, int b, StreamSuccessCb cb, void* userdata)
{
    using Cork = pa_operation* (*)(pa_stream*, int, StreamSuccessCb, void*);
    static const Cork next = nextOf<Cork>("pa_stream_cork");
    noteRequest();
    return next(s, b, cb, userdata);
}

pa_operation* pa_stream_flush(pa_stream* s, StreamSuccessCb cb, void* userdata)
{
    using Flush = pa_operation* (*)(pa_stream*, StreamSuccessCb, void*);
    static const Flush next = nextOf<Flush>("pa_stream_flush");
    noteRequest();
    return next(s, cb, userdata);
}

pa_operation* pa_stream_set_buffer_attr(pa_stream* s, const pa_buffer_attr* attr, StreamSuccessCb cb, void* userdata)
{
    using Set = pa_operation* (*)(pa_stream*, const pa_buffer_attr*, StreamSuccessCb, void*);
    static const Set next = nextOf<Set>("pa_stream_set_buffer_attr");
    noteRequest();
    return next(s, attr, cb, userdata);
}
}
#endif
