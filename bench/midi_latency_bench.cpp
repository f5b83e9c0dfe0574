// From a MIDI keyboard's note to its first audible sample. A JACK server of
// the benchmark's own (the dummy driver) carries the note from a keyboard
// client whose port is marked physical to the piano's MIDI devices, which
// hand it to the real synthesizer; a thread renders the engine as a sound
// server asks a stream for sound, one request of 2 ms (96 frames at 48 kHz)
// at a time in real time. Printed: the time from the keyboard's JACK cycle
// to the note entering the render's queue, and to the first rendered sample
// above silence; the note is then heard once the stream's buffer has played
// out, so the goal is that second figure within 2 ms.
// usage: midi_latency_bench [ROUNDS]
#include "bench/benchstats.h"
#include "platform/mididevices/mididevices.h"
#include "platform/synth/builtinsynth.h"
#include "tests/support/jackfake.h"
#include "tests/support/jackserver.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr double kRate = 48000;
constexpr int kRequestFrames = 96;  // 2 ms
constexpr float kAudible = 1e-4f;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
    JackServer server;
    if (!server.running()) {
        std::printf("skipped: %s\n", server.whyNot().c_str());
        return 0;
    }
    plat::BuiltinSynthOptions synthOptions;
    synthOptions.playAudio = false;
    synthOptions.synth.sampleRate = kRate;
    plat::BuiltinSynth synth(synthOptions);
    if (!synth.openAndWait()) {
        std::printf("skipped: the synthesizer does not start (no SoundFont?)\n");
        return 0;
    }
    plat::SynthEngine& engine = *synth.engine();

    std::atomic<Clock::rep> queuedAt{0};
    plat::MidiDevicesOptions options;
    options.clientName = "benchpiano";
    options.useAlsa = false;
    options.playBuiltin = [&](plat::ShortMessage m) {
        if (m.startsNote())
            queuedAt.store(Clock::now().time_since_epoch().count());
        return synth.playLive(m);
    };
    plat::MidiDevices devices(options);
    devices.start();
    const auto keyboard = JackFake::open("benchkeyboard", JackFake::Role::Keyboard);
    for (int i = 0; keyboard && keyboard->connections() == 0 && i < 400; ++i)
        std::this_thread::sleep_for(5ms);
    if (!keyboard || keyboard->connections() == 0) {
        std::printf("skipped: the keyboard was not connected\n");
        return 0;
    }

    // The stream: requests of 2 ms, paced by the clock.
    std::atomic<bool> stop{false};
    std::atomic<bool> armed{false};
    std::atomic<Clock::rep> firstSound{0};
    std::thread stream([&] {
        std::vector<float> buffer(2 * kRequestFrames);
        Clock::time_point next = Clock::now();
        while (!stop.load()) {
            const Clock::time_point asked = Clock::now();
            engine.renderInterleaved(buffer.data(), kRequestFrames);
            if (armed.load()) {
                for (int i = 0; i < kRequestFrames; ++i) {
                    if (std::abs(buffer[2 * i]) > kAudible || std::abs(buffer[2 * i + 1]) > kAudible) {
                        const auto at = asked + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(i / kRate));
                        firstSound.store(at.time_since_epoch().count());
                        armed.store(false);
                        break;
                    }
                }
            }
            next += std::chrono::microseconds(static_cast<int>(1e6 * kRequestFrames / kRate));
            std::this_thread::sleep_until(next);
        }
    });

    std::vector<double> toQueue, toSound;
    std::uint32_t jitter = 1;
    const auto at = [](Clock::rep count) { return Clock::time_point(Clock::duration(count)); };
    for (int round = 0; round < rounds; ++round) {
        firstSound.store(0);
        queuedAt.store(0);
        const Clock::time_point before = keyboard->lastSent();
        armed.store(true);
        keyboard->send({0x90, 60, 100});
        const Clock::time_point until = Clock::now() + 2s;
        while ((firstSound.load() == 0 || keyboard->lastSent() == before) && Clock::now() < until)
            std::this_thread::sleep_for(1ms);
        const Clock::time_point sent = keyboard->lastSent();
        if (firstSound.load() != 0 && queuedAt.load() != 0 && sent != before) {
            toQueue.push_back(ms(at(queuedAt.load()) - sent));
            toSound.push_back(ms(at(firstSound.load()) - sent));
        }
        keyboard->send({0x80, 60, 64});
        armed.store(false);
        // Quiet again before the next note, the stream's render going on.
        for (int i = 0; i < 300 && engine.activeVoices() > 0; ++i)
            std::this_thread::sleep_for(10ms);
        // Each note lands at another point of the 2 ms request and of
        // JACK's period.
        jitter = jitter * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + (jitter >> 8) % 10667));
    }
    stop.store(true);
    stream.join();

    // The stream's buffer, as the piano asks the sound server for it.
    const double bufferMs = plat::BuiltinSynthOptions{}.latencyUsec / 1000.0;
    const bench::Summary queue = bench::summarize(toQueue);
    const bench::Summary sound = bench::summarize(toSound);
    std::printf("midi_latency_bench: %zu of %d notes from a JACK keyboard (dummy driver, 48 kHz), the engine\n"
                "rendered in requests of %d frames (2 ms) as a sound server asks\n",
                sound.count, rounds, kRequestFrames);
    std::printf("keyboard's JACK cycle -> render's queue: median %.3f ms, max %.3f ms\n", queue.median, queue.max);
    std::printf("keyboard's JACK cycle -> first audible sample rendered: median %.3f ms, max %.3f ms\n",
                sound.median, sound.max);
    std::printf("heard after the stream's %.0f ms buffer: median %.3f ms, max %.3f ms (goal: within the buffer "
                "+ 2 ms, %.0f ms)\n",
                bufferMs, bufferMs + sound.median, bufferMs + sound.max, bufferMs + 2);
    return 0;
}
