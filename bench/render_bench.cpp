// The render's own time per period: ten keys held on the keyboard's channel
// while another thread starts and stops the demo songs and changes the
// keyboard's instrument every 100 ms (each a load of samples). The render
// runs as an audio device would ask for it, one 8 ms period (384 frames at
// 48 kHz) at a time; printed are the median, the 99.9th percentile and the
// longest render, and how many took longer than a period; then the same for
// the thread's own CPU time, so that what the render waited (or was kept off
// the CPU by the rest of the machine) shows apart from what it computed.
// The rendering thread asks for SCHED_FIFO, as the program's own render
// does, so that time off the CPU within a render is time it waited rather
// than time the rest of a busy machine took; it says whether it got it.
// usage: render_bench [SECONDS] [DEMO_DIR]   (defaults 60 and the build's demo songs)
#include "bench/benchstats.h"

#include "platform/synth/builtinsynth.h"
#include "platform/media/mediacommand.h"
#include "platform/midi/shortmessage.h"
#include "platform/engine/synthengine.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPeriodFrames = 384;
constexpr std::uint8_t kKeyboardChannel = 15;
constexpr int kChurchOrgan = 19;  // sounds for as long as the keys are held

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1));
    return values[at];
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
    const std::string demoDir = argc > 2 ? argv[2] : ZV_DEMO_DIR;
    if (chdir(demoDir.c_str()) != 0) {
        std::fprintf(stderr, "no demo songs at %s\n", demoDir.c_str());
        return 1;
    }
    plat::BuiltinSynthOptions options;
    options.playAudio = false;
    plat::BuiltinSynth synth(options);
    if (!synth.open()) {
        std::fprintf(stderr, "the synthesizer did not start\n");
        return 1;
    }
    plat::MediaSystem media(synth);
    plat::SynthEngine& engine = *synth.engine();
    const double rate = engine.sampleRate();

    engine.send(plat::ShortMessage::programChange(kKeyboardChannel, kChurchOrgan));
    for (int k = 0; k < 10; ++k)
        engine.send(plat::ShortMessage::noteOn(kKeyboardChannel, static_cast<std::uint8_t>(48 + 2 * k), 90));

    std::atomic<bool> done{false};
    long songsStarted = 0, instrumentsChanged = 0;
    std::thread changes([&] {
        for (int i = 0; !done; ++i) {
            const std::string song = std::to_string(i / 2 % 6 + 1) + ".mid";
            switch (i % 4) {
            case 0: (void)media.send(("play " + song).c_str()); ++songsStarted; break;
            case 2: (void)media.send(("stop " + song).c_str()); break;
            default:
                engine.send(plat::ShortMessage::programChange(kKeyboardChannel, static_cast<std::uint8_t>((i * 37) % 128)));
                ++instrumentsChanged;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    sched_param param{};
    param.sched_priority = 10;
    const bool fifo = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    std::vector<float> buffer(2 * kPeriodFrames);
    const auto period = std::chrono::duration_cast<bench::Clock::duration>(std::chrono::duration<double>(kPeriodFrames / rate));
    const long periods = static_cast<long>(seconds * rate / kPeriodFrames);
    std::vector<double> renderMs, cpuMs;
    renderMs.reserve(static_cast<std::size_t>(periods));
    cpuMs.reserve(static_cast<std::size_t>(periods));
    auto next = bench::Clock::now();
    for (long i = 0; i < periods; ++i) {
        const auto start = bench::Clock::now();
        const double cpuStart = threadCpuMs();
        engine.renderInterleaved(buffer.data(), kPeriodFrames);
        cpuMs.push_back(threadCpuMs() - cpuStart);
        renderMs.push_back(bench::msSince(start));
        next += period;
        std::this_thread::sleep_until(next);
    }
    done = true;
    changes.join();

    const double periodMs = 1000.0 * kPeriodFrames / rate;
    const auto late = std::count_if(renderMs.begin(), renderMs.end(), [periodMs](double ms) { return ms > periodMs; });
    std::printf("render of one %.1f ms period over %.0f s (%zu periods; %ld song starts, %ld instrument changes; %s):\n",
                periodMs, seconds, renderMs.size(), songsStarted, instrumentsChanged,
                fifo ? "SCHED_FIFO" : "normal priority, SCHED_FIFO refused");
    std::printf("  median %.3f ms, 99.9th percentile %.3f ms, max %.3f ms; longer than the period: %ld\n",
                percentile(renderMs, 50), percentile(renderMs, 99.9), percentile(renderMs, 100), static_cast<long>(late));
    // Time on the clock that the thread did not run: taken by other threads
    // of the machine, or spent waiting.
    double mostOff = 0;
    for (std::size_t i = 0; i < renderMs.size(); ++i)
        mostOff = std::max(mostOff, renderMs[i] - cpuMs[i]);
    std::printf("  its own CPU time: median %.3f ms, 99.9th percentile %.3f ms, max %.3f ms; longest time off the CPU "
                "within one render %.3f ms\n",
                percentile(cpuMs, 50), percentile(cpuMs, 99.9), percentile(cpuMs, 100), mostOff);
    (void)media.send("stop 1.mid");
    return 0;
}
