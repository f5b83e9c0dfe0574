#include "platform/engine/synthengine.h"

#include "platform/log/log.h"

#include <fluidsynth.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace plat {

void SynthEngine::SettingsDeleter::operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
void SynthEngine::SynthDeleter::operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }

namespace {

constexpr int kDrumBank = 128;
constexpr int kCcBankMsb = ShortMessage::kBankSelect;
constexpr int kCcBankLsb = ShortMessage::kBankSelectFine;

// True on a thread while it renders. FluidSynth may speak from inside a
// render (a voice it cannot start, a sample it cannot find), where nothing
// may be written; such a line waits in the platform log's ring instead.
thread_local bool rendering = false;

class RenderScope {
public:
    RenderScope() { rendering = true; }
    ~RenderScope() { rendering = false; }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
};

// FluidSynth writes its messages straight to standard error by default;
// they go to the log instead, in a category of their own: errors and
// warnings as warnings, the rest as debug lines, shown only when asked for.
void fluidLog(int level, const char* message, void*)
{
    const log::Level ours = level <= FLUID_WARN ? log::Level::Warning : log::Level::Debug;
    const char* text = PLAT_LOG_TEXT("Log", "FluidSynth: %1");
    const std::string_view value = message ? message : "";
    if (rendering)
        log::defer(log::Area::FluidSynth, ours, "Log", text, value);
    else
        log::write(log::Area::FluidSynth, ours, "Log", text, {value});
}

}  // namespace

Status checkSoundFontHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[12] = {};
    if (in.read(magic, sizeof magic) && std::string(magic, 4) == "RIFF" && std::string(magic + 8, 4) == "sfbk")
        return {};
    return fail(ErrorKind::NoSoundFont, "SoundFont missing or unreadable: " + path);
}

Result<std::unique_ptr<SynthEngine>> SynthEngine::create(const SynthConfig& config)
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, fluidLog, nullptr);
    });

    if (Status header = checkSoundFontHeader(config.soundFont); !header)
        return header.error();

    std::unique_ptr<SynthEngine> engine(new SynthEngine);
    engine->settings_.reset(new_fluid_settings());
    if (!engine->settings_)
        return fail(ErrorKind::SynthFailed, "cannot create synthesizer settings");
    fluid_settings_t* s = engine->settings_.get();
    fluid_settings_setnum(s, "synth.sample-rate", config.sampleRate);
    fluid_settings_setint(s, "synth.dynamic-sample-loading", config.dynamicSampleLoading ? 1 : 0);
    fluid_settings_setint(s, "synth.threadsafe-api", 1);
    fluid_settings_setint(s, "synth.midi-channels", kMidiChannelCount + kKeepingChannels + kPinningChannels);
    // A child may hold many keys while a song's accompaniment still rings.
    fluid_settings_setint(s, "synth.polyphony", 128);
    fluid_settings_setnum(s, "synth.gain", kFullGain * std::clamp(config.volumePercent, 1, 100) / 100.0);

    engine->synth_.reset(new_fluid_synth(s));
    if (!engine->synth_)
        return fail(ErrorKind::SynthFailed, "cannot create the synthesizer");
    // Loading selects every channel's first instrument, the drum kit on
    // channel 10 too: more than half the samples read at start, for a
    // channel that only a song plays, and a song selects its instruments
    // itself before it starts. Channel 10 is made a drum channel again
    // after the load, so its next program change finds the kit as always.
    fluid_synth_t* synth = engine->synth_.get();
    fluid_synth_set_channel_type(synth, kDrumChannel, CHANNEL_TYPE_MELODIC);
    fluid_synth_bank_select(synth, kDrumChannel, 0);
    if (fluid_synth_sfload(synth, config.soundFont.c_str(), 1) == FLUID_FAILED)
        return fail(ErrorKind::NoSoundFont, "cannot load SoundFont " + config.soundFont);
    fluid_synth_set_channel_type(synth, kDrumChannel, CHANNEL_TYPE_DRUM);
    fluid_synth_bank_select(synth, kDrumChannel, kDrumBank);

    double rate = 0.0;
    fluid_settings_getnum(s, "synth.sample-rate", &rate);
    engine->sampleRate_ = rate;
    return engine;
}

SynthEngine::~SynthEngine() = default;

void SynthEngine::send(ShortMessage message)
{
    fluid_synth_t* synth = synth_.get();
    std::unique_lock lock(controlMutex_);
    const int chan = message.channel();
    const int d1 = message.data1 & 0x7F;
    const int d2 = message.data2 & 0x7F;
    bool released = false;
    switch (message.kind()) {
    case ShortMessage::kNoteOff: fluid_synth_noteoff(synth, chan, d1); break;
    case ShortMessage::kNoteOn:
        if (d2 == 0)
            fluid_synth_noteoff(synth, chan, d1);
        else
            fluid_synth_noteon(synth, chan, d1, d2);
        break;
    case ShortMessage::kKeyPressure: fluid_synth_key_pressure(synth, chan, d1, d2); break;
    case ShortMessage::kControlChange: fluid_synth_cc(synth, chan, d1, d2); break;
    case ShortMessage::kProgramChange: released = changeProgramLocked(chan, d1); break;
    case ShortMessage::kChannelPressure: fluid_synth_channel_pressure(synth, chan, d1); break;
    case ShortMessage::kPitchBend: fluid_synth_pitch_bend(synth, chan, d1 | (d2 << 7)); break;
    default: break;  // running status and system messages have no meaning here
    }
    lock.unlock();
    if (released)
        malloc_trim(0);
    // After the message took effect: whoever is woken finds the voice there.
    if (message.kind() == ShortMessage::kNoteOn || message.kind() == ShortMessage::kProgramChange)
        wake();
}

void SynthEngine::changeProgram(int channel, int program)
{
    bool released = false;
    {
        std::lock_guard lock(controlMutex_);
        released = changeProgramLocked(channel, program);
    }
    if (released)
        malloc_trim(0);
}

bool SynthEngine::changeProgramInRender(int channel, int program)
{
    fluid_synth_t* synth = synth_.get();
    // The bank the channel's bank selects left, as FluidSynth resolves the
    // program change with it.
    int soundFont = 0, bank = 0, current = 0;
    if (fluid_synth_get_program(synth, channel, &soundFont, &bank, &current) != FLUID_OK)
        return false;
    const bool drums = channel == kDrumChannel;
    if (!pinnedInstrument(drums, bank, program) || !pinnedPreset(fluid_synth_get_channel_preset(synth, channel)))
        return false;
    fluid_synth_program_change(synth, channel, program);
    return true;
}

bool SynthEngine::pinnedInstrument(bool drums, int bank, int program) const
{
    return std::ranges::any_of(pinned_, [&](const PinnedProgram& p) {
        return p.state != PinnedProgram::State::Free && p.drums == drums && p.program == program
               && (drums || p.bank == bank);
    });
}

bool SynthEngine::pinnedPreset(const fluid_preset_t* preset) const
{
    return !preset || std::ranges::any_of(pinned_, [preset](const PinnedProgram& p) {
               return p.state != PinnedProgram::State::Free && p.preset == preset;
           });
}

bool SynthEngine::changeProgramLocked(int channel, int program)
{
    fluid_synth_t* synth = synth_.get();
    bool released = false;
    if (fluid_synth_get_active_voice_count(synth) == 0) {
        released = releaseKeptProgramsLocked();
    } else if (fluid_preset_t* old = fluid_synth_get_channel_preset(synth, channel)) {
        const KeptProgram wanted{fluid_sfont_get_id(fluid_preset_get_sfont(old)), fluid_preset_get_banknum(old),
                                 fluid_preset_get_num(old), true};
        const bool alreadyKept = std::ranges::any_of(kept_, [&wanted](const KeptProgram& k) {
            return k.kept && k.soundFont == wanted.soundFont && k.bank == wanted.bank && k.program == wanted.program;
        });
        // Should all be taken, the oldest goes first.
        const int keeping = kMidiChannelCount + nextKeeping_;
        if (!alreadyKept
            && fluid_synth_program_select(synth, keeping, wanted.soundFont, wanted.bank, wanted.program) == FLUID_OK) {
            kept_[static_cast<std::size_t>(nextKeeping_)] = wanted;
            nextKeeping_ = (nextKeeping_ + 1) % kKeepingChannels;
        }
    }
    fluid_synth_program_change(synth, channel, program);
    return released;
}

void SynthEngine::releaseKeptPrograms()
{
    bool released = false;
    {
        std::unique_lock lock(controlMutex_, std::try_to_lock);
        released = lock.owns_lock() && fluid_synth_get_active_voice_count(synth_.get()) == 0
                   && releaseKeptProgramsLocked();
    }
    // Samples are many blocks of all sizes; the pages they leave free stay
    // with the process until they are handed back. Not under the lock: the
    // song's events would wait for it.
    if (released)
        malloc_trim(0);
}

bool SynthEngine::pinProgram(int channel, int bankMsb, int bankLsb, int program)
{
    const PinnedProgram wanted{bankMsb, bankLsb, program, channel == kDrumChannel, PinnedProgram::State::Pinned};
    const auto same = [&wanted](const PinnedProgram& p) {
        return p.state != PinnedProgram::State::Free && p.bankMsb == wanted.bankMsb && p.bankLsb == wanted.bankLsb
               && p.program == wanted.program && p.drums == wanted.drums;
    };
    std::lock_guard lock(controlMutex_);
    if (auto found = std::ranges::find_if(pinned_, same); found != pinned_.end()) {
        found->state = PinnedProgram::State::Pinned;
        return true;
    }
    return pinLocked(wanted, -1);
}

bool SynthEngine::pinCurrentProgram(int channel)
{
    std::lock_guard lock(controlMutex_);
    fluid_synth_t* synth = synth_.get();
    const fluid_preset_t* preset = fluid_synth_get_channel_preset(synth, channel);
    if (!preset)
        return true;
    if (auto found = std::ranges::find_if(pinned_, [preset](const PinnedProgram& p) {
            return p.state != PinnedProgram::State::Free && p.preset == preset;
        });
        found != pinned_.end()) {
        found->state = PinnedProgram::State::Pinned;
        return true;
    }
    // By the instrument's own bank and number, which select it whatever
    // bank select the channel heard since.
    const int bank = fluid_preset_get_banknum(const_cast<fluid_preset_t*>(preset));
    const int program = fluid_preset_get_num(const_cast<fluid_preset_t*>(preset));
    return pinLocked({kBankAsHeld, -1, program, channel == kDrumChannel, PinnedProgram::State::Pinned}, bank);
}

// `bank` >= 0: selected as that bank of FluidSynth's, not by the bank
// select messages of `wanted`.
bool SynthEngine::pinLocked(const PinnedProgram& wanted, int bank)
{
    auto slot = std::ranges::find_if(pinned_, [](const PinnedProgram& p) { return p.state == PinnedProgram::State::Free; });
    if (slot == pinned_.end())
        return false;
    // The same messages on a channel of the same kind resolve the bank and
    // fall back to another instrument exactly as the song's channel will.
    fluid_synth_t* synth = synth_.get();
    const int pin = kMidiChannelCount + kKeepingChannels + static_cast<int>(slot - pinned_.begin());
    fluid_synth_set_channel_type(synth, pin, wanted.drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    fluid_synth_bank_select(synth, pin, bank >= 0 ? bank : wanted.drums ? kDrumBank : 0);
    if (bank < 0 && wanted.bankMsb >= 0)
        fluid_synth_cc(synth, pin, kCcBankMsb, wanted.bankMsb);
    if (bank < 0 && wanted.bankLsb >= 0)
        fluid_synth_cc(synth, pin, kCcBankLsb, wanted.bankLsb);
    fluid_synth_program_change(synth, pin, wanted.program);
    *slot = wanted;
    int soundFont = 0, program = 0;
    (void)fluid_synth_get_program(synth, pin, &soundFont, &slot->bank, &program);
    slot->preset = fluid_synth_get_channel_preset(synth, pin);
    return true;
}

void SynthEngine::unpinPrograms()
{
    std::lock_guard lock(controlMutex_);
    for (PinnedProgram& p : pinned_) {
        if (p.state == PinnedProgram::State::Pinned)
            p.state = PinnedProgram::State::Unpinned;
    }
}

bool SynthEngine::releaseKeptProgramsLocked()
{
    bool released = false;
    for (int i = 0; i < kPinningChannels; ++i) {
        PinnedProgram& p = pinned_[static_cast<std::size_t>(i)];
        if (p.state != PinnedProgram::State::Unpinned)
            continue;
        fluid_synth_unset_program(synth_.get(), kMidiChannelCount + kKeepingChannels + i);
        p.state = PinnedProgram::State::Free;
        released = true;
    }
    for (int i = 0; i < kKeepingChannels; ++i) {
        if (!kept_[static_cast<std::size_t>(i)].kept)
            continue;
        fluid_synth_unset_program(synth_.get(), kMidiChannelCount + i);
        kept_[static_cast<std::size_t>(i)].kept = false;
        released = true;
    }
    return released;
}

void SynthEngine::allSoundsOff()
{
    std::lock_guard lock(controlMutex_);
    fluid_synth_all_sounds_off(synth_.get(), -1);
}

void SynthEngine::advanceSource(int frames)
{
    sourceUsers_.fetch_add(1, std::memory_order_seq_cst);
    RenderSource* source = source_.load(std::memory_order_seq_cst);
    LiveQueue* live = live_.load(std::memory_order_acquire);
    if (source || live) {
        // Another thread calling into FluidSynth (an instrument loading, a
        // key) would make the source's calls wait: its events wait a block.
        std::unique_lock control(controlMutex_, std::try_to_lock);
        if (control.owns_lock()) {
            if (live)
                playLive(*live);
            if (source)
                source->advance(frames);
        }
    }
    sourceUsers_.fetch_sub(1, std::memory_order_release);
}

void SynthEngine::playLive(LiveQueue& queue)
{
    // Only what a keyboard's keys and pedal send: nothing here selects an
    // instrument, which could read samples.
    fluid_synth_t* synth = synth_.get();
    ShortMessage message;
    while (queue.pop(message)) {
        const int chan = message.channel();
        const int d1 = message.data1 & 0x7F;
        const int d2 = message.data2 & 0x7F;
        if (message.startsNote())
            fluid_synth_noteon(synth, chan, d1, d2);
        else if (message.endsNote())
            fluid_synth_noteoff(synth, chan, d1);
        else if (message.kind() == ShortMessage::kControlChange)
            fluid_synth_cc(synth, chan, d1, d2);
    }
}

void SynthEngine::renderInterleaved(float* out, int frames)
{
    const RenderScope scope;
    std::unique_lock lock(renderMutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    for (int done = 0; done < frames; done += kSourceBlock) {
        const int n = std::min(kSourceBlock, frames - done);
        advanceSource(n);
        float* at = out + 2 * done;
        fluid_synth_write_float(synth_.get(), n, at, 0, 2, at, 1, 2);
    }
}

void SynthEngine::render(float* left, float* right, int frames)
{
    const RenderScope scope;
    std::unique_lock lock(renderMutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return;
    }
    for (int done = 0; done < frames; done += kSourceBlock) {
        const int n = std::min(kSourceBlock, frames - done);
        advanceSource(n);
        fluid_synth_write_float(synth_.get(), n, left + done, 0, 1, right + done, 0, 1);
    }
}

int SynthEngine::process(int frames, int fxCount, float** fx, int outCount, float** out)
{
    const RenderScope scope;
    std::unique_lock lock(renderMutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        for (int i = 0; i < outCount; ++i)
            std::fill(out[i], out[i] + frames, 0.0f);
        return FLUID_OK;
    }
    // FluidSynth's own drivers hand over whole periods; the song's events
    // come at the period's start there.
    advanceSource(frames);
    return fluid_synth_process(synth_.get(), frames, fxCount, fx, outCount, out);
}

int SynthEngine::activeVoices() const
{
    std::lock_guard lock(controlMutex_);
    return fluid_synth_get_active_voice_count(synth_.get());
}

bool SynthEngine::isIdle() const
{
    // A keyboard's note waiting for the next block: whoever pushed it wakes
    // the output after the push, and a stream that pauses looks here after
    // it counts as paused (PulseOutput::pause), so one of them sees the other.
    if (const LiveQueue* live = live_.load(std::memory_order_acquire); live && !live->empty())
        return false;
    {
        std::unique_lock lock(controlMutex_, std::try_to_lock);
        if (!lock.owns_lock() || fluid_synth_get_active_voice_count(synth_.get()) != 0)
            return false;
    }
    sourceUsers_.fetch_add(1, std::memory_order_seq_cst);
    const RenderSource* source = source_.load(std::memory_order_seq_cst);
    const bool busy = source && source->busy();
    sourceUsers_.fetch_sub(1, std::memory_order_release);
    return !busy;
}

void SynthEngine::setSource(RenderSource* source)
{
    source_.store(source, std::memory_order_seq_cst);
    // A render that took the old source before the store is inside it for
    // one block at most; one that comes after finds the new one.
    while (sourceUsers_.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

void SynthEngine::setWakeHandler(std::function<void()> handler)
{
    std::lock_guard lock(wakeMutex_);
    wakeHandler_ = std::move(handler);
}

void SynthEngine::wake()
{
    std::lock_guard lock(wakeMutex_);
    if (wakeHandler_)
        wakeHandler_();
}

}  // namespace plat
