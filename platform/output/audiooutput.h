#pragma once

#include "platform/result/result.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace plat {

class SynthEngine;

// Plays what the engine renders on a sound device.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Begins playing the engine, or waiting for the device to do so.
    virtual Status start(SynthEngine& engine, int latencyUsec) = 0;
    // True while a device takes our audio (also while the stream is paused).
    virtual bool connected() const = 0;
    virtual std::string describe() const = 0;
    // Latency as the device reports it for our stream (buffered audio plus
    // the device's own), in microseconds; -1 where it cannot be told.
    virtual long long latencyUsec() const = 0;
    // The buffering asked for now: the start value, or more after underruns.
    virtual long long bufferUsec() const = 0;
    // How often the device ran out of our audio while the stream played.
    virtual long underruns() const = 0;
    // True while the stream is paused because nothing sounds.
    virtual bool paused() const = 0;
};

// The stream to a PulseAudio-compatible server: PulseAudio itself, or
// PipeWire's PulseAudio service. It reaches the server on its own, waits
// for one that is not there yet and connects again whenever the server goes
// away, for as long as it lives.
class ServerOutput : public AudioOutput {
public:
    // Waits at most `timeout` for the first try to reach a server; the rate
    // its default sink runs at, or 0 when none answered.
    virtual double serverRate(std::chrono::milliseconds timeout) = 0;
    // Sound is about to start (call it after the note or song is in the
    // engine): a paused stream resumes before its next buffer. Any thread;
    // takes no lock and waits for nothing.
    virtual void wake() = 0;
    // How often the stream reached a server again after losing one.
    virtual long reconnects() const = 0;
};

struct ServerOutputOptions {
    std::string clientName;
    // Underruns raise the buffering step by step up to this, instead of
    // clicking on; after a long calm it comes down again.
    int maxLatencyUsec = 20000;
    // Called on the stream's own thread whenever connected() changes; it
    // must return at once.
    std::function<void()> onConnectionChange;
    // Called on the stream's own thread, between periods, when it has paused
    // because nothing sounds; it must return at once and take no lock.
    // Silence is the moment for work that must not hold up the sound, done
    // elsewhere.
    std::function<void()> onPause;
};

// Starts trying to reach the server at once; fails only when the client
// library itself cannot run.
Result<std::unique_ptr<ServerOutput>> makePulseOutput(ServerOutputOptions options);
// Plain ALSA on its "default" device through FluidSynth's own driver, for
// machines without a sound server; start() fails when no card can be opened.
std::unique_ptr<AudioOutput> makeAlsaOutput();

}  // namespace plat
