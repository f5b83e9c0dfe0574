#pragma once

#include "platform/files/soundfontpath.h"
#include "platform/result/result.h"
#include "platform/midi/boundedqueue.h"
#include "platform/midi/shortmessage.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_sfont_t;
struct _fluid_preset_t;

namespace plat {

// What the render drives besides the synthesizer's voices: the song
// sequencer. Both calls come from the audio thread and must not wait.
class RenderSource {
public:
    virtual ~RenderSource() = default;
    // Sends the synthesizer the events due within the next `frames` frames.
    virtual void advance(int frames) = 0;
    // True while something is still to be sent, so the stream must not pause.
    virtual bool busy() const = 0;
};

// A MIDI keyboard's notes and pedal on their way to the render: pushed by
// the MIDI input thread, played at the top of the render's next block.
using LiveQueue = BoundedQueue<ShortMessage, 512>;

struct SynthConfig {
    std::string soundFont = kDefaultSoundFont;
    double sampleRate = 48000.0;
    // Load a preset's samples only when a channel selects it: the full GM
    // bank costs ~170 MB resident when loaded whole.
    bool dynamicSampleLoading = true;
    // The whole output's level, keys and songs alike, in percent of the
    // full one (1-100): the synthesizer's own gain, which no song's volume
    // or expression controller can raise.
    int volumePercent = 100;
};

// The synthesizer's gain at full volume: loud, and clear of clipping with
// a song's full orchestra and a child's chord.
inline constexpr double kFullGain = 0.5;

// Success when `path` starts as a SoundFont does: a few bytes are read, so
// a missing or unreadable file is told at once, before the slow load.
Status checkSoundFontHeader(const std::string& path);

// The one owner of the FluidSynth settings, synthesizer and SoundFont.
//
// The render never waits (platform/README.md has the threads and their
// locks). FluidSynth computes voices without its own lock, but every other
// call of its API takes it, and selecting an instrument holds it while the
// samples load, for tens of milliseconds. So every call into FluidSynth
// from any other thread is made under the control lock (controlLock(), or
// inside the calls below), and the render calls FluidSynth's API only after
// it got that lock by trying: when another thread has it, the song's events
// wait for the next block of 64 frames, the voices sound on.
class SynthEngine {
public:
    static Result<std::unique_ptr<SynthEngine>> create(const SynthConfig& config);
    ~SynthEngine();

    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Any thread but the audio thread, as are the calls below unless they say.
    void send(ShortMessage message);
    // Selects `program` (in the channel's bank) on one of the sixteen MIDI
    // channels. Notes still ringing in the instrument it replaces keep that
    // instrument's samples loaded until nothing sounds any more; then they
    // are let go.
    void changeProgram(int channel, int program);
    // The same from the render source, which holds the control lock. Only
    // an instrument pinned for the song is selected, and only in place of
    // one pinned too, so nothing is read or freed in the render; any other
    // program change is left out and the channel keeps its instrument
    // (false).
    bool changeProgramInRender(int channel, int program);
    // Lets go of the instruments kept for ringing notes, when nothing
    // sounds; does nothing if another thread is selecting an instrument.
    // Meant for the moment the output falls silent.
    void releaseKeptPrograms();
    // Loads an instrument a song selects later on `channel`, as the song's
    // own bank select and program change there would choose it (-1: the
    // channel's default bank), so that the program change finds its samples
    // in memory. Slow for a new instrument; never from the audio thread.
    // False when no more instruments can be held.
    bool pinProgram(int channel, int bankMsb, int bankLsb, int program);
    // Pins the instrument `channel` has selected now (true when it has none),
    // so that a song's program change there can replace it in the render.
    bool pinCurrentProgram(int channel);
    // How many instruments can be pinned at once.
    static constexpr int kMostPinned = 112;
    // The instruments pinned for a song are let go with the kept ones, once
    // nothing sounds.
    void unpinPrograms();
    // Silences every channel at once (sound off, not a release phase).
    void allSoundsOff();

    // Renders interleaved stereo float frames; the render thread's. Should
    // another thread be rendering at that instant, the frames are silence.
    void renderInterleaved(float* out, int frames);
    // Renders into separate channel buffers (for offline analysis).
    void render(float* left, float* right, int frames);
    // The buffer layout FluidSynth's own audio drivers hand to a callback.
    int process(int frames, int fxCount, float** fx, int outCount, float** out);

    // Held for any call into FluidSynth off the render (raw()).
    std::unique_lock<std::mutex> controlLock() const { return std::unique_lock(controlMutex_); }

    int activeVoices() const;
    // True while nothing sounds and nothing is about to: no voice, no
    // keyboard note waiting in the live queue, and the render source (the
    // song player) has nothing left to send. Called by the
    // audio thread to decide when its stream may pause; never waits (false
    // while another thread holds the control lock).
    bool isIdle() const;
    // The source the render advances before every block of 64 frames, with
    // the control lock held; null for none. Returns once no render uses the
    // one it replaces.
    void setSource(RenderSource* source);
    // The queue the render plays a MIDI keyboard's notes from, before the
    // source's events of the same block; null for none. Set before the
    // output starts, or while no render can run.
    void setLiveInput(LiveQueue* queue) { live_.store(queue, std::memory_order_release); }

    // Whoever plays the rendered audio registers here to be told that sound
    // is about to start, so a paused stream resumes before the next buffer.
    void setWakeHandler(std::function<void()> handler);
    void wake();
    double sampleRate() const { return sampleRate_; }

    // For the song player, which plays on this synth; see controlLock().
    _fluid_synth_t* raw() const { return synth_.get(); }

private:
    struct SettingsDeleter { void operator()(_fluid_hashtable_t* s) const; };
    struct SynthDeleter { void operator()(_fluid_synth_t* s) const; };

    SynthEngine() = default;

    // True when anything was let go: the caller trims the heap once it has
    // let go of the control lock, which the render's events wait for.
    bool releaseKeptProgramsLocked();
    bool changeProgramLocked(int channel, int program);
    void advanceSource(int frames);
    void playLive(LiveQueue& queue);

    // FluidSynth computes voices 64 frames at a time; a song's events are
    // sent on those boundaries, as its own file player sends them.
    static constexpr int kSourceBlock = 64;

    // With samples loaded only for selected instruments, FluidSynth keeps
    // for good the samples of an instrument that is replaced while its notes
    // still sound. So the replaced instrument is first selected on a channel
    // of its own beyond the sixteen MIDI ones, which no song or key plays,
    // and unselected there once everything is silent. One channel holds each
    // instrument, so there are enough for every instrument of a bank.
    static constexpr int kMidiChannelCount = 16;
    static constexpr int kKeepingChannels = 128;
    struct KeptProgram {
        int soundFont = 0;
        int bank = 0;
        int program = 0;
        bool kept = false;
    };
    // A song's instruments are selected on channels of their own too, after
    // the keeping ones, for as long as the song may play them.
    static constexpr int kPinningChannels = kMostPinned;  // FluidSynth takes 256 channels at most
    struct PinnedProgram {
        int bankMsb = -1;
        int bankLsb = -1;
        int program = 0;
        bool drums = false;
        enum class State { Free, Pinned, Unpinned } state = State::Free;
        // What the messages above leave on a channel of that kind: the bank
        // FluidSynth holds for it, and the instrument selected. (bankMsb
        // kBankAsHeld: selected as a channel held it, by that bank.)
        int bank = 0;
        const _fluid_preset_t* preset = nullptr;
    };
    static constexpr int kBankAsHeld = -2;
    bool pinLocked(const PinnedProgram& wanted, int bank);
    bool pinnedInstrument(bool drums, int bank, int program) const;
    bool pinnedPreset(const _fluid_preset_t* preset) const;
    mutable std::mutex controlMutex_;
    std::array<PinnedProgram, kPinningChannels> pinned_{};  // guarded by controlMutex_
    std::array<KeptProgram, kKeepingChannels> kept_{};      // guarded by controlMutex_
    int nextKeeping_ = 0;                                   // guarded by controlMutex_

    std::unique_ptr<_fluid_hashtable_t, SettingsDeleter> settings_;
    std::unique_ptr<_fluid_synth_t, SynthDeleter> synth_;
    double sampleRate_ = 0.0;
    // One render at a time (the audio thread, or the supervisor's silent
    // clock while no output plays); each only tries it.
    std::mutex renderMutex_;
    // Read by the render without a lock; whoever replaces it waits until no
    // render is inside the old one (counted by sourceUsers_).
    std::atomic<RenderSource*> source_{nullptr};
    mutable std::atomic<int> sourceUsers_{0};
    std::atomic<LiveQueue*> live_{nullptr};
    std::mutex wakeMutex_;
    std::function<void()> wakeHandler_;    // guarded by wakeMutex_
};

}  // namespace plat
