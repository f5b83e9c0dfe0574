// What the render thread's real-time priority is worth: a note held while
// one core is kept busy, on a fresh stream each round (so every round starts
// from the stream's start buffer), once with the priority the program was granted and
// once with the render thread put back to normal scheduling, the rounds
// taking turns so that a change in the machine's load falls on both alike.
// usage: rt_bench [SECONDS_PER_ROUND] [ROUNDS_EACH]   (defaults 30 and 2; talks to $PULSE_SERVER)
#include "bench/benchstats.h"
#include "bench/busycores.h"

#include "platform/synth/builtinsynth.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/shortmessage.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

using bench::Clock;
using namespace std::chrono_literals;

constexpr std::uint8_t kKeyboardChannel = 15;
constexpr std::uint8_t kNote = 60;
constexpr std::uint8_t kVelocity = 90;
// The stream's main loop, where the sound is rendered.
constexpr const char* kRenderThread = "threaded-ml";

struct RenderThread {
    int tid = 0;
    int policy = 0;
    int priority = 0;
};

RenderThread renderThread()
{
    for (const bench::ThreadSched& t : bench::threadScheduling())
        if (t.name == kRenderThread)
            return {std::stoi(t.tid), t.policy, t.rtPriority};
    return {};
}

struct Round {
    bool realtime = false;
    int priority = 0;
    long underruns = 0;
    long long bufferUsec = 0;
};

// One round on a synthesizer of its own; nullopt when no stream came up.
std::optional<Round> playRound(bool realtime, double seconds)
{
    plat::BuiltinSynth synth;
    plat::MidiOutSystem midi(synth);
    plat::MidiOutHandle handle = 0;
    if (midi.midiOutOpen(&handle, plat::kMidiMapper, plat::kCallbackNull, 0, 0) != plat::MM_OK)
        return std::nullopt;
    plat::ServerOutput* out = synth.serverOutput();
    const auto start = Clock::now();
    while (out && !out->connected() && bench::msSince(start) < 5000)
        std::this_thread::sleep_for(1ms);
    if (!out || !out->connected())
        return std::nullopt;
    // The priority is asked for on a helper thread; give it its moment.
    RenderThread render = renderThread();
    while (render.policy != SCHED_FIFO && bench::msSince(start) < 2000) {
        std::this_thread::sleep_for(10ms);
        render = renderThread();
    }
    Round r;
    if (!realtime && render.policy == SCHED_FIFO) {
        sched_param normal{};
        if (sched_setscheduler(render.tid, SCHED_OTHER, &normal) != 0)
            std::printf("  (could not put the render thread back to normal scheduling)\n");
    }
    render = renderThread();
    r.realtime = render.policy == SCHED_FIFO;
    r.priority = render.priority;

    const std::vector<int> cpus = bench::allowedCpus();
    const long before = out->underruns();
    {
        bench::Spinners spin({cpus.empty() ? 0 : cpus.back()});
        midi.midiOutShortMsg(handle, plat::ShortMessage::noteOn(kKeyboardChannel, kNote, kVelocity).packed());
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        midi.midiOutShortMsg(handle, plat::ShortMessage::noteOff(kKeyboardChannel, kNote, 0).packed());
    }
    r.underruns = out->underruns() - before;
    r.bufferUsec = out->bufferUsec();
    midi.midiOutClose(handle);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("a note held %.0f s per round with one core busy, %d rounds each way, cpus available: %zu\n", seconds,
                rounds, bench::allowedCpus().size());
    long underruns[2] = {0, 0};
    int grantedPriority = 0;
    for (int i = 0; i < 2 * rounds; ++i) {
        const bool wantRealtime = i % 2 == 0;
        const std::optional<Round> r = playRound(wantRealtime, seconds);
        if (!r) {
            std::printf("rt_bench: no sound server took the stream within 5 s\n");
            return 1;
        }
        if (wantRealtime && !r->realtime) {
            std::printf("round %d: the render thread was granted no real-time priority; nothing to compare\n", i + 1);
            return 1;
        }
        if (r->realtime)
            grantedPriority = r->priority;
        underruns[r->realtime ? 1 : 0] += r->underruns;
        std::printf("round %d  %-26s underruns %3ld   buffer at the end %4.1f ms\n", i + 1,
                    r->realtime ? ("SCHED_FIFO " + std::to_string(r->priority)).c_str() : "normal scheduling",
                    r->underruns, static_cast<double>(r->bufferUsec) / 1000.0);
    }
    std::printf("RESULT seconds=%.0f rounds=%d rtprio=%d underruns_realtime=%ld underruns_normal=%ld\n", seconds,
                rounds, grantedPriority, underruns[1], underruns[0]);
    return 0;
}
