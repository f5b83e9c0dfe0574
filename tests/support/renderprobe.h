#pragma once

// What a render thread does that its rule forbids, counted where it happens.
// An executable linked with the renderprobe library has its own malloc
// family, pthread_mutex_lock and GLib's g_mutex_lock in front of the C
// library's, and wraps the sound stream's write callback (the period). On a
// watched thread each call is counted by who made it, told by the shared
// object its return address lies in:
// - the program: our own code, the C and C++ libraries it calls, and
//   anything not named below;
// - the synthesizer: FluidSynth and the libraries only it uses (GLib);
// - the client library: PulseAudio's (libpulse, libpulsecommon), which owns
//   the stream's thread and makes and frees its requests there;
// - the OpenMP runtime, which FluidSynth as Debian builds it uses to set up
//   the parallel region of every 64 frames.
// A lock counts as waited for when it was not free at once. Requests to the
// sound server (cork, flush, buffer size, trigger, prebuffer, drain) are
// counted on every thread, and apart when made inside a period.
// Without the probe (sanitizer builds, which own malloc) nothing counts:
// see probe::enabled().
#include <sys/types.h>

#include <array>
#include <string>

namespace probe {

enum class Who { Program, Synth, ClientLibrary, OpenMP };
inline constexpr int kWhoCount = 4;
const char* name(Who who);

struct Counts {
    std::array<long, kWhoCount> allocations{};
    std::array<long, kWhoCount> frees{};
    std::array<long, kWhoCount> locks{};        // taken, waited or not
    std::array<long, kWhoCount> waitedLocks{};  // not free at once
    long serverRequests = 0;                    // made on the watched thread
    long serverRequestsInPeriod = 0;            // of those, inside a period

    long allocationsBy(Who w) const { return allocations[static_cast<int>(w)]; }
    long freesBy(Who w) const { return frees[static_cast<int>(w)]; }
    long locksBy(Who w) const { return locks[static_cast<int>(w)]; }
    long waitedLocksBy(Who w) const { return waitedLocks[static_cast<int>(w)]; }
    long allWaitedLocks() const;
    // What the render's rule forbids: an allocation or free of the program's
    // or the synthesizer's, any lock waited for, a lock taken by the
    // program's own code (FluidSynth's own lock, taken by the synthesizer
    // under the control lock the render tried, is not), a request to the
    // server inside a period.
    bool breaksRule() const;
    Counts& operator+=(const Counts& other);
};

// True where the probe is linked in front of the C library's malloc.
bool enabled();

// Learns which shared objects are loaded, for telling who called. Called
// by the watches below; call it again after loading a library by hand.
void learnLibraries();

// Counts on the calling thread while it lives.
class ThreadWatch {
public:
    ThreadWatch();
    ~ThreadWatch();
    ThreadWatch(const ThreadWatch&) = delete;
    ThreadWatch& operator=(const ThreadWatch&) = delete;
    Counts counts() const;

private:
    Counts* previous_;
};

// Counts on another thread, given by its id, while it lives: a thread the
// probe does not run, such as the sound server's stream thread.
class TidWatch {
public:
    explicit TidWatch(pid_t tid);
    ~TidWatch();
    TidWatch(const TidWatch&) = delete;
    TidWatch& operator=(const TidWatch&) = delete;
    // Read while the watch runs: the thread goes on counting.
    Counts counts() const;
};

// The id of this process's thread named `name` (/proc/self/task/*/comm);
// 0 when there is none. The sound server's client library names its stream
// thread "threaded-ml".
pid_t threadNamed(const std::string& name);

// One line: "3 allocations (3 the client library's), ...".
std::string describe(const Counts& counts);

}  // namespace probe
