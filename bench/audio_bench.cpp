// How the keyboard's sound reaches the audio server: the latency the server
// reports for our stream, underruns while a note is held (with the other
// core idle and busy) and the buffering the stream settled at, how soon the
// stream pauses after the note ends, and what the process costs while
// nothing sounds.
// usage: audio_bench [SECONDS_PER_PHASE] [WAKE_NOTES] [START_BUFFER_MS] [allbusy]
//        (defaults 60, 30 and the program's own start; talks to $PULSE_SERVER);
//        "allbusy": only the phase with every core busy, on a stream fresh
//        at its start buffer, as a child's first key on a busy machine finds it
//
// With --render-thread, only what the render's thread (the client library's
// stream thread, where the sound is rendered) allocates, frees, locks and
// waits for, counted by who made each call (tests/support/renderprobe.h),
// per second of each phase: a note held, a key waking the paused stream,
// the pause, a demo song, and a song of 120 instruments.
// usage: audio_bench --render-thread [ROUNDS] [DEMO_DIR]   (defaults 10 and the build's demo songs)
#include "bench/benchstats.h"
#include "bench/busycores.h"

#include "tests/media/smfbuilder.h"
#include "tests/support/renderprobe.h"

#include "platform/synth/builtinsynth.h"
#include "platform/media/mediacommand.h"
#include "platform/midi/shortmessage.h"
#include "platform/midi/midiapi.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bench::Clock;
using namespace std::chrono_literals;

constexpr std::uint8_t kKeyboardChannel = 15;
constexpr std::uint32_t kNote = 60;
constexpr std::uint32_t kVelocity = 90;

std::uint32_t noteMessage(bool on)
{
    const auto channel = static_cast<std::uint8_t>(kKeyboardChannel);
    const auto note = static_cast<std::uint8_t>(kNote);
    return (on ? plat::ShortMessage::noteOn(channel, note, static_cast<std::uint8_t>(kVelocity))
               : plat::ShortMessage::noteOff(channel, note, 0))
        .packed();
}

using bench::allowedCpus;
using bench::Spinners;

// What the server itself says about our stream while it plays: its buffer
// and the sink's latency, as `pactl` prints them.
void printServerView()
{
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen("pactl list sink-inputs 2>/dev/null", "r"), pclose);
    if (!p)
        return;
    char line[512];
    std::printf("  server view (pactl list sink-inputs):\n");
    while (std::fgets(line, sizeof line, p.get())) {
        const std::string s(line);
        if (s.find("Latency") != std::string::npos || s.find("Sample S" "pec") != std::string::npos
            || s.find("application.name") != std::string::npos || s.find("Corked") != std::string::npos)
            std::printf("    %s", line);
    }
}

// Wakes every millisecond at the audio thread's real-time priority and
// notes how late each wake-up came. A late wake-up here is a stall of the
// machine itself (the hypervisor, an interrupt storm), which no buffer
// shorter than the stall can ride out, whatever the sound code does.
class StallProbe {
public:
    static constexpr double kReportMs = 4.0;

    StallProbe() : start_(Clock::now()), thread_([this] { run(); }) {}
    ~StallProbe() { finish(); }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    // Stops the probe; the figures below are read after this only, the
    // probe's thread owning them until then.
    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    double longestMs() const { return longestMs_; }
    const std::vector<std::pair<double, double>>& stalls() const { return stalls_; }  // (at ms, late by ms)
    bool realtime() const { return realtime_; }

private:
    void run()
    {
        sched_param param{};
        param.sched_priority = std::min(10, sched_get_priority_max(SCHED_FIFO));
        realtime_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (!stop_) {
            next.tv_nsec += 1'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const double lateMs = static_cast<double>(now.tv_sec - next.tv_sec) * 1e3
                                  + static_cast<double>(now.tv_nsec - next.tv_nsec) / 1e6;
            longestMs_ = std::max(longestMs_, lateMs);
            if (lateMs > kReportMs)
                stalls_.emplace_back(bench::msSince(start_), lateMs);
            if (lateMs > 1.0)
                next = now;  // a stall is counted once, not as a run of late ticks
        }
    }

    Clock::time_point start_;
    std::atomic<bool> stop_{false};
    bool realtime_ = false;
    double longestMs_ = 0.0;
    std::vector<std::pair<double, double>> stalls_;
    std::thread thread_;  // last: starts once the rest is there
};

struct PhaseResult {
    bench::Summary latencyMs;
    bench::Summary lastQuarterMs;  // once the buffer has settled
    long long bufferUsec = 0;      // what the stream asked for at the end
    long underruns = 0;
    std::vector<double> underrunAtMs;  // when the count went up, from the note-on
    int unknownLatency = 0;
    double longestStallMs = 0.0;
    std::vector<std::pair<double, double>> stalls;  // (at ms after note-on, late by ms)
    bool probeRealtime = false;
};

PhaseResult holdNote(plat::MidiOutSystem& midi, plat::MidiOutHandle handle, const plat::AudioOutput& out, double seconds,
                     bool showServer)
{
    PhaseResult r;
    const long before = out.underruns();
    StallProbe probe;
    midi.midiOutShortMsg(handle, noteMessage(true));
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::vector<double> samples, lastQuarter;
    bool shown = !showServer;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        const long long usec = out.latencyUsec();
        if (usec < 0) {
            ++r.unknownLatency;
        } else {
            samples.push_back(static_cast<double>(usec) / 1000.0);
            if (bench::msSince(start) > seconds * 750)
                lastQuarter.push_back(samples.back());
        }
        if (const long now = out.underruns() - before; now > static_cast<long>(r.underrunAtMs.size()))
            r.underrunAtMs.insert(r.underrunAtMs.end(), static_cast<std::size_t>(now) - r.underrunAtMs.size(),
                                  bench::msSince(start));
        if (!shown && bench::msSince(start) > 3000) {
            shown = true;
            printServerView();
        }
    }
    r.underruns = out.underruns() - before;
    r.bufferUsec = out.bufferUsec();
    probe.finish();
    r.longestStallMs = probe.longestMs();
    r.stalls = probe.stalls();
    r.probeRealtime = probe.realtime();
    midi.midiOutShortMsg(handle, noteMessage(false));
    r.latencyMs = bench::summarize(samples);
    r.lastQuarterMs = bench::summarize(lastQuarter);
    return r;
}

void printPhase(const char* name, const PhaseResult& r)
{
    std::printf("%-26s latency min %6.2f  median %6.2f  max %6.2f ms (%zu samples, %d unknown)   underruns %ld\n",
                name, r.latencyMs.min, r.latencyMs.median, r.latencyMs.max, r.latencyMs.count, r.unknownLatency,
                r.underruns);
    std::printf("%-26s settled at a %.1f ms buffer, latency median %.2f ms over the last quarter\n", "",
                static_cast<double>(r.bufferUsec) / 1000.0, r.lastQuarterMs.median);
    std::printf("%-26s machine stalls (a %s thread waking every 1 ms): longest %.1f ms late, %zu over %.0f ms",
                "", r.probeRealtime ? "SCHED_FIFO" : "normal", r.longestStallMs, r.stalls.size(),
                StallProbe::kReportMs);
    for (const auto& [at, late] : r.stalls)
        std::printf(" %.0f:%.1f", at, late);
    std::printf("%s\n", r.stalls.empty() ? "" : " (ms after note-on:ms late)");
    if (r.underrunAtMs.empty())
        return;
    std::printf("%-26s underruns at (ms after note-on):", "");
    for (double t : r.underrunAtMs)
        std::printf(" %.0f", t);
    std::printf("\n");
}

// Lets a released note die away until the stream pauses; -1 if it never does.
double waitForPause(const plat::AudioOutput& out, double timeoutSeconds)
{
    const auto start = Clock::now();
    while (!out.paused()) {
        if (bench::msSince(start) > timeoutSeconds * 1000)
            return -1;
        std::this_thread::sleep_for(1ms);
    }
    return bench::msSince(start);
}

struct WakeResult {
    int notes = 0;
    int paused = 0;  // notes that found the stream paused, as wanted
    long underruns = 0;
    std::vector<int> withUnderrun;  // which notes
};

// Short notes, each played on a paused stream with one core busy: the moment
// the stream starts again is where a click is most likely, and a child's
// first key after a quiet minute is exactly that moment.
WakeResult wakeUps(plat::MidiOutSystem& midi, plat::MidiOutHandle handle, const plat::AudioOutput& out, int notes)
{
    WakeResult r;
    const std::vector<int> cpus = allowedCpus();
    Spinners spin({cpus.empty() ? 0 : cpus.back()});
    for (int i = 0; i < notes; ++i) {
        if (waitForPause(out, 10) < 0)
            continue;
        std::this_thread::sleep_for(100ms);
        ++r.notes;
        r.paused += out.paused() ? 1 : 0;
        const long before = out.underruns();
        midi.midiOutShortMsg(handle, noteMessage(true));
        std::this_thread::sleep_for(200ms);
        midi.midiOutShortMsg(handle, noteMessage(false));
        std::this_thread::sleep_for(100ms);
        if (const long n = out.underruns() - before; n > 0) {
            r.underruns += n;
            r.withUnderrun.push_back(i + 1);
        }
    }
    return r;
}

struct ThreadPhase {
    explicit ThreadPhase(std::string n) : name(std::move(n)) {}
    std::string name;
    int rounds = 0;
    double seconds = 0.0;  // watched
    probe::Counts counts;
};

void printThreadPhase(const ThreadPhase& p)
{
    std::printf("%s (%d round%s, %.1f s watched):\n", p.name.c_str(), p.rounds, p.rounds == 1 ? "" : "s", p.seconds);
    const auto row = [&p](const char* what, const std::array<long, probe::kWhoCount>& values) {
        std::printf("  %-18s", what);
        for (int w = 0; w < probe::kWhoCount; ++w)
            std::printf(" %s %.1f/s (%ld)%s", probe::name(static_cast<probe::Who>(w)),
                        p.seconds > 0 ? static_cast<double>(values[w]) / p.seconds : 0.0, values[w],
                        w + 1 < probe::kWhoCount ? "," : "");
        std::printf("\n");
    };
    row("allocations", p.counts.allocations);
    row("frees", p.counts.frees);
    row("locks taken", p.counts.locks);
    row("locks waited for", p.counts.waitedLocks);
    std::printf("  requests to the sound server on this thread: %ld, inside a period: %ld; the render's rule %s\n",
                p.counts.serverRequests, p.counts.serverRequestsInPeriod, p.counts.breaksRule() ? "BROKEN" : "kept");
}

template <typename Predicate>
bool waitUntil(Predicate done, double seconds)
{
    const auto start = Clock::now();
    while (!done()) {
        if (bench::msSince(start) > seconds * 1000)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

int renderThreadBench(int rounds, const std::string& demoDir)
{
    if (!probe::enabled()) {
        std::printf("audio_bench: the render-thread probe is not in this build (sanitizers)\n");
        return 1;
    }
    // The songs in a folder of their own: a demo song and one of 120 instruments.
    char folderName[] = "/tmp/audio_bench.XXXXXX";
    const char* folderMade = mkdtemp(folderName);
    if (!folderMade) {
        std::printf("audio_bench: no temporary folder\n");
        return 1;
    }
    const std::string folder = folderMade;
    {
        std::ifstream demo(demoDir + "/1.mid", std::ios::binary);
        const smf::Bytes song((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
        if (song.empty() || !smf::write(folder + "/1.mid", song)) {
            std::printf("audio_bench: no demo song at %s/1.mid\n", demoDir.c_str());
            return 1;
        }
    }
    constexpr int kInstruments = 120;
    constexpr double kNoteSeconds = 0.025;
    if (!smf::write(folder + "/many.mid", smf::programParade(kInstruments, kNoteSeconds))) {
        std::printf("audio_bench: cannot write the song of %d instruments\n", kInstruments);
        return 1;
    }

    plat::BuiltinSynth synth;
    if (!synth.openAndWait() || !synth.serverOutput()) {
        std::printf("audio_bench: no stream to a sound server\n");
        return 1;
    }
    plat::ServerOutput& out = *synth.serverOutput();
    plat::SynthEngine& engine = *synth.engine();
    plat::MediaSystem media(synth, folder);
    if (!waitUntil([&] { return out.connected(); }, 5)) {
        std::printf("audio_bench: no sound server took the stream within 5 s\n");
        return 1;
    }
    const pid_t render = probe::threadNamed("threaded-ml");
    std::printf("output: %s; render thread %d\n", out.describe().c_str(), static_cast<int>(render));
    if (render == 0)
        return 1;
    const auto key = [&engine](std::uint8_t note, bool on) {
        engine.send(on ? plat::ShortMessage::noteOn(kKeyboardChannel, note, static_cast<std::uint8_t>(kVelocity))
                       : plat::ShortMessage::noteOff(kKeyboardChannel, note));
    };
    // The first note loads the keys' instrument; the figures start after it.
    key(kNote, true);
    std::this_thread::sleep_for(200ms);
    key(kNote, false);
    waitUntil([&] { return out.paused(); }, 10);

    std::vector<ThreadPhase> phases;
    const auto watchFor = [render](ThreadPhase& phase, auto&& during) {
        const auto start = Clock::now();
        const probe::TidWatch watch(render);
        during(watch);
        phase.counts += watch.counts();
        phase.seconds += bench::msSince(start) / 1000.0;
        ++phase.rounds;
    };

    ThreadPhase held("a note held");
    key(kNote, true);
    std::this_thread::sleep_for(300ms);
    watchFor(held, [](const probe::TidWatch&) { std::this_thread::sleep_for(5s); });
    key(kNote, false);
    phases.push_back(held);

    ThreadPhase wake("a key wakes the paused stream (note-on, then 300 ms of the note)");
    ThreadPhase pause("the stream pauses (note-off until the server was asked to pause)");
    probe::Counts keyThread;  // the note-on's own call, on the thread that sends it
    for (int i = 0; i < rounds; ++i) {
        if (!waitUntil([&] { return out.paused(); }, 10))
            continue;
        std::this_thread::sleep_for(100ms);
        const auto note = static_cast<std::uint8_t>(kNote + i % 12);
        watchFor(wake, [&](const probe::TidWatch&) {
            {
                const probe::ThreadWatch own;
                key(note, true);
                keyThread += own.counts();
            }
            std::this_thread::sleep_for(300ms);
        });
        watchFor(pause, [&](const probe::TidWatch& watch) {
            const long before = watch.counts().serverRequests;
            key(note, false);
            waitUntil([&] { return out.paused() && watch.counts().serverRequests > before; }, 10);
        });
    }
    phases.push_back(wake);
    phases.push_back(pause);

    const auto song = [&](const std::string& name, const std::string& file, double seconds) {
        ThreadPhase phase(name);
        waitUntil([&] { return out.paused(); }, 10);
        (void)media.send(("play " + file).c_str());
        media.waitForPendingStart();
        watchFor(phase, [&](const probe::TidWatch&) { waitUntil([&] { return !media.songPlaying(); }, seconds); });
        (void)media.send(("stop " + file).c_str());
        phases.push_back(phase);
    };
    song("the demo song 1.mid (its first 10 s)", "1.mid", 10);
    song("a song of " + std::to_string(kInstruments) + " instruments, one after the other (3 s)", "many.mid", 10);

    std::printf("\nwhat the render's thread did, by who made the call (per second of the phase, and in all):\n");
    for (const ThreadPhase& p : phases)
        printThreadPhase(p);
    std::printf("\nthe key's own thread, in its note-on calls of the wake rounds (%d): locks taken: %ld the program's, "
                "%ld the sound server client library's; waited for: %ld\n",
                wake.rounds, keyThread.locksBy(probe::Who::Program), keyThread.locksBy(probe::Who::ClientLibrary),
                keyThread.allWaitedLocks());
    std::remove((folder + "/1.mid").c_str());
    std::remove((folder + "/many.mid").c_str());
    rmdir(folder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--render-thread")
        return renderThreadBench(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10, argc > 3 ? argv[3] : ZV_DEMO_DIR);
    const double phaseSeconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("PULSE_SERVER"))
        std::printf("note: PULSE_SERVER is not set; using whatever server the client library finds\n");

    // Another start buffer than the program's, to look for the smallest a
    // machine bears.
    plat::BuiltinSynthOptions options;
    if (argc > 3)
        options.latencyUsec = static_cast<int>(std::atof(argv[3]) * 1000.0);
    std::printf("start buffer: %.1f ms\n", options.latencyUsec / 1000.0);
    plat::BuiltinSynth synth(options);
    plat::MidiOutSystem midi(synth);
    plat::MidiOutHandle handle = 0;
    const auto openStart = Clock::now();
    const plat::MMResult opened = midi.midiOutOpen(&handle, plat::kMidiMapper, plat::kCallbackNull, 0, 0);
    const double openMs = bench::msSince(openStart);
    plat::ServerOutput* out = synth.serverOutput();
    if (opened != plat::MM_OK || !out) {
        const plat::Status why = synth.open();
        std::printf("audio_bench: no audio output: %s\n", why ? "no sound server expected" : why.error().detail.c_str());
        return 1;
    }
    while (!out->connected() && bench::msSince(openStart) < 5000)
        std::this_thread::sleep_for(1ms);
    const double connectMs = bench::msSince(openStart);
    if (!out->connected()) {
        std::printf("audio_bench: no sound server took the stream within 5 s\n");
        return 1;
    }
    std::printf("output: %s\n", out->describe().c_str());
    std::printf("first open (SoundFont): %.1f ms; stream connected %.1f ms after the open began\n", openMs,
                connectMs);
    const std::vector<int> cpus = allowedCpus();
    std::printf("cpus available: %zu; note held %.0f s per phase on channel %d\n", cpus.size(), phaseSeconds,
                kKeyboardChannel + 1);

    // Let the stream settle once (first note also picks the preset's samples).
    const double firstPauseMs = waitForPause(*out, 5);
    std::printf("paused before any note: %s\n", firstPauseMs >= 0 ? "yes" : "NO");

    if (argc > 4 && std::string(argv[4]) == "allbusy") {
        PhaseResult allBusy;
        {
            Spinners spin(cpus);
            allBusy = holdNote(midi, handle, *out, phaseSeconds, true);
        }
        bench::printThreadScheduling("threads after the note:");
        printPhase("note held, all cores busy", allBusy);
        std::printf("RESULT start_buffer_ms=%.1f latency_median_ms=%.2f latency_max_ms=%.2f underruns_allbusy=%ld "
                    "buffer_allbusy_ms=%.1f phase_s=%.0f\n",
                    options.latencyUsec / 1000.0, allBusy.latencyMs.median, allBusy.latencyMs.max, allBusy.underruns,
                    static_cast<double>(allBusy.bufferUsec) / 1000.0, phaseSeconds);
        midi.midiOutClose(handle);
        return 0;
    }

    const PhaseResult idle = holdNote(midi, handle, *out, phaseSeconds, true);
    bench::printThreadScheduling("threads while a note sounds:");
    waitForPause(*out, 10);

    PhaseResult busy;
    {
        // "The other core": the last one we may run on, leaving the first to
        // the audio thread if the scheduler is kind.
        Spinners spin({cpus.empty() ? 0 : cpus.back()});
        busy = holdNote(midi, handle, *out, phaseSeconds, false);
    }
    waitForPause(*out, 10);

    PhaseResult allBusy;
    {
        Spinners spin(cpus);
        allBusy = holdNote(midi, handle, *out, phaseSeconds, false);
    }

    waitForPause(*out, 20);
    const int wakeNotes = argc > 2 ? std::atoi(argv[2]) : 30;
    const WakeResult wake = wakeUps(midi, handle, *out, wakeNotes);

    waitForPause(*out, 20);
    // A long held note has died away before its release; the pause is timed
    // after a short one, which still rings when it is let go.
    midi.midiOutShortMsg(handle, noteMessage(true));
    std::this_thread::sleep_for(1s);
    midi.midiOutShortMsg(handle, noteMessage(false));
    const double pauseMs = waitForPause(*out, 20);

    const double cpu0 = bench::processCpuSeconds();
    const auto wall0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(phaseSeconds));
    const double idleCpuPercent = 100.0 * (bench::processCpuSeconds() - cpu0) / (bench::msSince(wall0) / 1000.0);
    const bool stillPaused = out->paused();

    std::printf("\n");
    printPhase("note held, other core idle", idle);
    printPhase("note held, one core busy", busy);
    printPhase("note held, all cores busy", allBusy);
    std::printf("%-26s %d notes, %d found the stream paused; underruns %ld", "paused stream, one busy", wake.notes,
                wake.paused, wake.underruns);
    for (std::size_t i = 0; i < wake.withUnderrun.size(); ++i)
        std::printf("%s%d", i == 0 ? " (at notes " : " ", wake.withUnderrun[i]);
    std::printf("%s\n", wake.withUnderrun.empty() ? "" : ")");
    std::printf("stream paused %.0f ms after a 1 s note was released (%s)\n", pauseMs,
                pauseMs >= 0 ? "ok" : "never paused");
    std::printf("stream reconnected %ld times during the run\n", out->reconnects());
    std::printf("CPU while silent: %.3f %% of a core over %.0f s (stream paused throughout: %s)\n", idleCpuPercent,
                phaseSeconds, stillPaused ? "yes" : "no");
    std::printf("RESULT latency_median_ms=%.2f latency_max_ms=%.2f underruns_idle=%ld underruns_busy=%ld "
                "underruns_allbusy=%ld buffer_idle_ms=%.1f buffer_busy_ms=%.1f buffer_allbusy_ms=%.1f "
                "settled_latency_idle_ms=%.2f settled_latency_busy_ms=%.2f pause_ms=%.0f idle_cpu_pct=%.3f "
                "phase_s=%.0f stalls_idle=%zu longest_stall_idle_ms=%.1f wake_notes=%d underruns_wake=%ld\n",
                idle.latencyMs.median, idle.latencyMs.max, idle.underruns, busy.underruns, allBusy.underruns,
                static_cast<double>(idle.bufferUsec) / 1000.0, static_cast<double>(busy.bufferUsec) / 1000.0,
                static_cast<double>(allBusy.bufferUsec) / 1000.0, idle.lastQuarterMs.median,
                busy.lastQuarterMs.median, pauseMs, idleCpuPercent, phaseSeconds, idle.stalls.size(),
                idle.longestStallMs, wake.notes, wake.underruns);
    midi.midiOutClose(handle);
    return 0;
}
