#pragma once

#include "platform/result.h"

#include <memory>
#include <string>

namespace plat {

class SynthEngine;

// A stream that plays what the engine renders, on the desktop's audio.
// Made in two steps, because the engine is created at the rate the audio
// server runs at: connect (learn the rate), then start (play the engine).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The rate the engine should render at to avoid resampling.
    virtual double preferredSampleRate() const = 0;
    virtual Status start(SynthEngine& engine, int latencyUsec) = 0;
    // False once the stream broke (the server went away); the owner then
    // opens a new one at the next chance.
    virtual bool alive() const = 0;
    virtual std::string describe() const = 0;
    // Latency as the audio server reports it for our stream (buffered audio
    // plus the sink's own), in microseconds; -1 where the backend cannot tell.
    virtual long long latencyUsec() const = 0;
    // How often the server ran out of our audio while the stream played.
    virtual long underruns() const = 0;
    // True while the stream is paused because nothing sounds.
    virtual bool paused() const = 0;
};

// PulseAudio, native or PipeWire's compatible server.
Result<std::unique_ptr<AudioOutput>> connectPulseOutput(const std::string& clientName);
// Plain ALSA through FluidSynth's own driver, for machines without a sound server.
std::unique_ptr<AudioOutput> makeAlsaOutput();

}  // namespace plat
