#pragma once

#include "platform/audiooutput.h"
#include "platform/midiport.h"
#include "platform/synthengine.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat {

struct BuiltinSynthOptions {
    SynthConfig synth;
    // Without audio the engine is only rendered on request (offline tests).
    bool playAudio = true;
    // Buffering asked of the sound server, its own latency included: below
    // what a player can tell from zero (about 10 ms), with room for a busy core.
    int latencyUsec = 8000;
    std::string clientName = "Zvonkushka";
};

// The system's default MIDI output: FluidSynth with the GM SoundFont, played
// on the desktop's audio. Started at the first open and kept for the whole
// run, so reopening a handle costs nothing; a failed start is tried again at
// the next open.
class BuiltinSynth final : public MidiOutPort {
public:
    explicit BuiltinSynth(BuiltinSynthOptions options = {});
    ~BuiltinSynth() override;

    Status open() override;
    // Begins the start on a thread of its own, so that loading the SoundFont
    // overlaps the program's own start-up; the next open() waits for it.
    void startInBackground();
    void send(ShortMessage message) override;

    // Null until a start succeeded.
    SynthEngine* engine() const { return engine_.get(); }
    AudioOutput* output() const { return output_.get(); }

private:
    Status startEngine();
    Status startAudio();

    Status openLocked();

    BuiltinSynthOptions options_;
    mutable std::mutex mutex_;
    std::thread starter_;  // joined by open() and the destructor
    std::unique_ptr<AudioOutput> output_;  // destroyed before the engine it plays
    std::unique_ptr<SynthEngine> engine_;
};

}  // namespace plat
