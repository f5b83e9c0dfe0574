#include "platform/sequencer/songplayer.h"

#include "platform/engine/synthengine.h"

#include <fluidsynth.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace plat {
namespace {

constexpr int kCcBankMsb = ShortMessage::kBankSelect;
constexpr int kCcBankLsb = ShortMessage::kBankSelectFine;
constexpr int kCcSustain = ShortMessage::kSustain;
constexpr int kCcSostenuto = ShortMessage::kSostenuto;
constexpr int kCcAllSoundOff = ShortMessage::kAllSoundOff;
constexpr int kCcResetControllers = ShortMessage::kResetAllControllers;
constexpr int kCcAllNotesOff = ShortMessage::kAllNotesOff;
constexpr int kCcFirstModeMessage = ShortMessage::kOmniOff;  // omni off, omni on, mono on, poly on
constexpr int kCcLastModeMessage = ShortMessage::kPolyOn;

// The bank a channel starts with after a General MIDI reset: the keyboard's
// next program change must find its instrument where it expects it.
int defaultBank(int channel)
{
    return channel == kDrumChannel ? 128 : 0;
}

// Omni and mono/poly mode, as the synthesizer groups its channels.
struct ChannelModes {
    int basicChannel = 0;
    int mode = FLUID_CHANNEL_MODE_OMNION_POLY;
    int channels = 0;  // 0: up to the next basic channel, i.e. all of them
};

ChannelModes currentModes(fluid_synth_t* synth)
{
    ChannelModes modes;
    (void)fluid_synth_get_basic_channel(synth, 0, &modes.basicChannel, &modes.mode, &modes.channels);
    return modes;
}

// A mode message on the basic channel switches every channel at once, the
// keyboard's too (a song's "mono on" leaves the keys playing one note at a
// time, which no reset of the keyboard's own channel undoes): the modes the
// synthesizer started with are put back.
void restoreModes(fluid_synth_t* synth, const ChannelModes& modes)
{
    fluid_synth_reset_basic_channel(synth, -1);
    fluid_synth_set_basic_channel(synth, modes.basicChannel, modes.mode, modes.channels);
}

}  // namespace

struct SongPlayer::Song {
    struct Timed {
        std::int64_t at = 0;  // frames from the song's start
        ShortMessage message;
        bool leftOut = false;  // a note of the part left out
    };

    fluid_synth_t* synth = nullptr;
    SynthEngine* engine = nullptr;
    std::vector<Timed> events;
    std::array<bool, kMidiChannels> channels{};
    std::int64_t endAt = 0;  // frames
    double framesPerUs = 0.0;
    std::uint32_t id = 0;
    NoteEventQueue* notes = nullptr;
    ExternalMidiOut* out = nullptr;
    ChannelModes startModes;  // as the song found them

    // The audio thread's alone while the song is handed to it.
    std::size_t next = 0;
    std::int64_t clock = 0;       // frames played
    std::int64_t heldFrames = 0;  // frames waited at a hold
    std::int64_t ringFrames = 0;  // kHeldNotesRingUs of the listener's time, whatever the tempo
    bool heldNotesEnded = false;
    bool released = false;
    bool modesChanged = false;  // the song sent a mode message
    // Notes started and not yet ended, so the song's end can end them for
    // whoever watches.
    std::bitset<kMidiChannels * 128> sounding;

    std::int64_t framesOf(std::int64_t us) const
    {
        if (us == kSongNoHold)
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(std::llround(static_cast<double>(us) * framesPerUs));
    }
    std::int64_t usOf(std::int64_t frames) const
    {
        return static_cast<std::int64_t>(std::llround(static_cast<double>(frames) / framesPerUs));
    }

    void noteChanged(int channel, int key, bool on)
    {
        const std::size_t slot = static_cast<std::size_t>(channel * 128 + key);
        if (!on && !sounding.test(slot))
            return;  // an end of a note never started (or already ended)
        sounding.set(slot, on);
        if (notes)
            notes->push({id, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key), on});
    }
    void endNotes(int channel)
    {
        for (int key = 0; key < 128; ++key) {
            if (sounding.test(static_cast<std::size_t>(channel * 128 + key)))
                noteChanged(channel, key, false);
        }
    }
    // True when the output port took the message in the engine's place.
    bool outside(ShortMessage message) const { return out && out->sendOut(message); }
    bool outside(ShortMessage::Kind kind, int channel, int d1, int d2 = 0) const
    {
        return outside(ShortMessage::make(kind, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(d1),
                                          static_cast<std::uint8_t>(d2)));
    }

    // Releases every note the song holds down, as if the file ended them.
    void releaseNotes()
    {
        for (int ch = 0; ch < kMidiChannels; ++ch) {
            for (int key = 0; key < 128; ++key) {
                if (!sounding.test(static_cast<std::size_t>(ch * 128 + key)))
                    continue;
                if (!outside(ShortMessage::kNoteOff, ch, key, 64))
                    fluid_synth_noteoff(synth, ch, key);
                noteChanged(ch, key, false);
            }
        }
    }

    // System exclusive events never get here (see SongPlan::events).
    void send(const Timed& e)
    {
        const ShortMessage m = e.message;
        const int channel = m.channel();
        const int d1 = m.data1;
        const int d2 = m.data2;
        switch (m.kind()) {
        case ShortMessage::kNoteOn:
        case ShortMessage::kNoteOff:
            if (e.leftOut)
                return;
            noteChanged(channel, d1, m.startsNote());
            if (outside(m))
                break;
            if (m.startsNote())
                fluid_synth_noteon(synth, channel, d1, d2);
            else
                fluid_synth_noteoff(synth, channel, d1);
            break;
        case ShortMessage::kKeyPressure:
            if (!e.leftOut && !outside(m))
                fluid_synth_key_pressure(synth, channel, d1, d2);
            break;
        case ShortMessage::kControlChange:
            if (d1 == kCcAllNotesOff || d1 == kCcAllSoundOff)
                endNotes(channel);
            if (outside(m))
                break;
            if (d1 >= kCcFirstModeMessage && d1 <= kCcLastModeMessage)
                modesChanged = true;
            fluid_synth_cc(synth, channel, d1, d2);
            break;
        case ShortMessage::kProgramChange:
            if (!outside(m))
                engine->changeProgramInRender(channel, d1);
            break;
        case ShortMessage::kChannelPressure:
            if (!outside(m))
                fluid_synth_channel_pressure(synth, channel, d1);
            break;
        case ShortMessage::kPitchBend:
            if (!outside(m))
                fluid_synth_pitch_bend(synth, channel, d1 | (d2 << 7));
            break;
        default: break;
        }
    }

    // Once the last event went out, a note the file never ended or a pedal
    // it left down would ring for ever: release them, as a player would at
    // the end.
    void finish()
    {
        released = true;
        for (int ch = 0; ch < kMidiChannels; ++ch) {
            if (!channels[ch])
                continue;
            if (outside(ShortMessage::kControlChange, ch, kCcSustain, 0)) {
                (void)outside(ShortMessage::kControlChange, ch, kCcSostenuto, 0);
                (void)outside(ShortMessage::kControlChange, ch, kCcAllNotesOff, 0);
            } else {
                fluid_synth_cc(synth, ch, kCcSustain, 0);
                fluid_synth_cc(synth, ch, kCcSostenuto, 0);
                fluid_synth_all_notes_off(synth, ch);
            }
            endNotes(ch);
            fluid_synth_bank_select(synth, ch, defaultBank(ch));
        }
        if (modesChanged) {
            restoreModes(synth, startModes);
            modesChanged = false;  // the stop that follows has nothing left to put back
        }
        // After its last notes' ends, so whoever hears of the end has them all.
        if (notes)
            notes->pushEnd(id);
    }

    // Plays the next `frames` frames, up to the hold; true once the song is over.
    bool play(int frames, std::int64_t holdUs, bool releaseAsked)
    {
        if (releaseAsked)
            releaseNotes();
        const std::int64_t until = std::min(clock + frames, framesOf(holdUs));
        while (next < events.size() && events[next].at < until)
            send(events[next++]);
        if (until > clock) {
            clock = until;
            heldFrames = 0;
            heldNotesEnded = false;
        } else if (!heldNotesEnded) {
            heldFrames += frames;
            if (heldFrames >= ringFrames) {
                releaseNotes();
                heldNotesEnded = true;
            }
        }
        if (next == events.size() && clock >= endAt)
            finish();
        return released;
    }
};

SongPlayer::SongPlayer(SynthEngine& engine) : engine_(engine)
{
    engine_.setSource(this);
}

SongPlayer::~SongPlayer()
{
    engine_.setSource(nullptr);
    stop();
}

void SongPlayer::prepareChannel(int channel, const ChannelSetup& setup)
{
    if (!setup.used)
        return;
    {
        fluid_synth_t* synth = engine_.raw();
        const auto control = engine_.controlLock();
        // Bends, pedals and banks left by whatever played before do not carry
        // into the song.
        fluid_synth_cc(synth, channel, kCcResetControllers, 0);
        fluid_synth_bank_select(synth, channel, defaultBank(channel));
        if (!setup.sounds)
            return;
        // The same messages the song sends, so its own program change then
        // finds the instrument selected and does nothing.
        if (setup.bankMsb >= 0)
            fluid_synth_cc(synth, channel, kCcBankMsb, setup.bankMsb);
        if (setup.bankLsb >= 0)
            fluid_synth_cc(synth, channel, kCcBankLsb, setup.bankLsb);
    }
    engine_.changeProgram(channel, setup.program >= 0 ? setup.program : 0);
    if (!setup.instruments.empty())
        (void)pin(channel, setup.instruments.front());
}

void SongPlayer::pinLaterInstruments(int channel, const ChannelSetup& setup)
{
    for (std::size_t i = 1; i < setup.instruments.size(); ++i)
        (void)pin(channel, setup.instruments[i]);
}

// A channel the song sends program changes on but plays no note on (a part
// of the keys' channel, say) keeps the song's program changes too: its
// present instrument is pinned, so that a change can replace it in the
// render, and so is each it changes to, with the bank select then in
// effect (the channel's bank was reset before).
void SongPlayer::pinSilentChannel(int channel, const SongPlan& plan)
{
    const ChannelSetup& setup = plan.channels[channel];
    if (!setup.used || setup.sounds)
        return;
    const bool current = engine_.pinCurrentProgram(channel);
    ProgramChoice choice;
    for (const SongEvent& e : plan.events) {
        const ShortMessage m = e.message;
        if (m.channel() != channel)
            continue;
        if (m.kind() == ShortMessage::kControlChange && m.data1 == kCcBankMsb)
            choice.bankMsb = m.data2;
        else if (m.kind() == ShortMessage::kControlChange && m.data1 == kCcBankLsb)
            choice.bankLsb = m.data2;
        else if (m.kind() == ShortMessage::kProgramChange) {
            choice.program = m.data1;
            (void)pin(channel, choice, current);
        }
    }
}

// Counts each instrument once, whichever channels select it; one that may
// not be pinned counts as left out.
bool SongPlayer::pin(int channel, const ProgramChoice& choice, bool mayPin)
{
    const bool drums = channel == kDrumChannel;
    for (const Seen& s : seen_) {
        if (s.drums == drums && s.choice == choice)
            return s.kept;
    }
    const bool kept = mayPin && engine_.pinProgram(channel, choice.bankMsb, choice.bankLsb, choice.program);
    seen_.push_back({choice, drums, kept});
    ++prepared_.selected;
    if (kept)
        ++prepared_.kept;
    return kept;
}

void SongPlayer::unpin()
{
    engine_.unpinPrograms();
}

bool SongPlayer::start(const SongPlan& plan, std::optional<SongOptions::Part> leaveOut, int tempoPercent)
{
    // Everything the audio thread will walk is made here.
    auto song = std::make_unique<Song>();
    song->synth = engine_.raw();
    song->engine = &engine_;
    // A slower tempo gives each microsecond of the song more frames: every
    // event, hold and position keeps its song time.
    song->framesPerUs = engine_.sampleRate() / 1e6 * 100.0 / std::max(tempoPercent, 1);
    song->ringFrames = static_cast<std::int64_t>(std::llround(engine_.sampleRate() / 1e6 * kHeldNotesRingUs));
    song->endAt = song->framesOf(plan.endUs);
    for (int ch = 0; ch < kMidiChannels; ++ch)
        song->channels[ch] = plan.channels[ch].used;
    song->events.reserve(plan.events.size());
    for (const SongEvent& e : plan.events) {
        const int kind = e.message.kind();
        const bool note = kind == ShortMessage::kNoteOn || kind == ShortMessage::kNoteOff
                          || kind == ShortMessage::kKeyPressure;
        const bool leftOut = note && leaveOut && leaveOut->channel == e.message.channel()
                             && (leaveOut->track < 0 || leaveOut->track == e.track);
        song->events.push_back({song->framesOf(e.us), e.message, leftOut});
    }

    std::unique_lock lock(ownerMutex_);
    endSong();
    {
        const auto control = engine_.controlLock();
        song->startModes = currentModes(song->synth);
    }
    song->id = ++lastSongId_;
    song->notes = notes_;
    song->out = out_;
    // The port's instruments are set as the engine's channels were: the
    // program changes before a channel's first note are not among the
    // events the render sends.
    for (int ch = 0; ch < kMidiChannels; ++ch) {
        const ChannelSetup& setup = plan.channels[ch];
        if (!setup.used || !song->outside(ShortMessage::kControlChange, ch, kCcResetControllers, 0))
            continue;
        if (!setup.sounds)
            continue;
        if (setup.bankMsb >= 0)
            (void)song->outside(ShortMessage::kControlChange, ch, kCcBankMsb, setup.bankMsb);
        if (setup.bankLsb >= 0)
            (void)song->outside(ShortMessage::kControlChange, ch, kCcBankLsb, setup.bankLsb);
        (void)song->outside(ShortMessage::kProgramChange, ch, setup.program >= 0 ? setup.program : 0);
    }
    releaseRequested_.store(false, std::memory_order_relaxed);
    positionUs_.store(0, std::memory_order_relaxed);
    currentSongId_.store(song->id, std::memory_order_release);
    sounding_.store(true, std::memory_order_release);
    restingAt_.store(-1, std::memory_order_release);
    active_.store(song.get(), std::memory_order_seq_cst);
    song_ = std::move(song);
    lock.unlock();
    // A paused stream resumes before the next buffer; not under the lock,
    // as the stream takes its own.
    engine_.wake();
    return true;
}

void SongPlayer::stop()
{
    {
        std::lock_guard lock(ownerMutex_);
        endSong();
    }
    unpin();
}

void SongPlayer::endSong()
{
    if (!song_)
        return;
    active_.store(nullptr, std::memory_order_seq_cst);
    // A render that took the song before is inside it for one block at most;
    // this thread waits for it, never the render for this one.
    while (renderUsers_.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    const std::unique_ptr<Song> old = std::move(song_);
    sounding_.store(false, std::memory_order_release);
    currentSongId_.store(0, std::memory_order_release);
    positionUs_.store(0, std::memory_order_relaxed);
    fluid_synth_t* synth = engine_.raw();
    const auto control = engine_.controlLock();
    if (old->modesChanged)
        restoreModes(synth, old->startModes);
    // Its notes may still ring; cut them at once and leave the channels as a
    // reset would: the program chooses instruments anew.
    for (int ch = 0; ch < kMidiChannels; ++ch) {
        if (!old->channels[ch])
            continue;
        if (old->outside(ShortMessage::kControlChange, ch, kCcAllSoundOff, 0))
            (void)old->outside(ShortMessage::kControlChange, ch, kCcResetControllers, 0);
        fluid_synth_all_sounds_off(synth, ch);
        fluid_synth_cc(synth, ch, kCcResetControllers, 0);
        fluid_synth_bank_select(synth, ch, defaultBank(ch));
    }
}

void SongPlayer::advance(int frames)
{
    renderUsers_.fetch_add(1, std::memory_order_seq_cst);
    Song* song = active_.load(std::memory_order_seq_cst);
    if (song && !song->released) {
        const bool releaseAsked = releaseRequested_.exchange(false, std::memory_order_acq_rel);
        const std::int64_t hold = holdUs_.load(std::memory_order_acquire);
        if (song->play(frames, hold, releaseAsked))
            sounding_.store(false, std::memory_order_release);
        restingAt_.store(song->heldNotesEnded ? hold : -1, std::memory_order_release);
        positionUs_.store(song->usOf(song->clock), std::memory_order_relaxed);
    }
    renderUsers_.fetch_sub(1, std::memory_order_release);
}

bool SongPlayer::busy() const
{
    // A song resting at its hold has nothing to send: a play-along lesson
    // waiting for the child lets the stream pause. A hold moved since is
    // told apart by its value, so the render cannot rest on a stale one.
    return sounding_.load(std::memory_order_acquire)
           && restingAt_.load(std::memory_order_acquire) != holdUs_.load(std::memory_order_acquire);
}

void SongPlayer::sendTo(ExternalMidiOut* out)
{
    std::lock_guard lock(ownerMutex_);
    out_ = out;
}

void SongPlayer::watchNotes(NoteEventQueue* queue)
{
    std::lock_guard lock(ownerMutex_);
    notes_ = queue;
}

std::uint32_t SongPlayer::currentSongId() const
{
    return currentSongId_.load(std::memory_order_acquire);
}

bool SongPlayer::playing() const
{
    return sounding_.load(std::memory_order_acquire);
}

void SongPlayer::holdAt(std::int64_t us)
{
    holdUs_.store(us, std::memory_order_release);
    // The stream may have paused while the song rested.
    engine_.wake();
}

void SongPlayer::releaseHeldNotes()
{
    releaseRequested_.store(true, std::memory_order_release);
}

std::int64_t SongPlayer::positionUs() const
{
    return positionUs_.load(std::memory_order_relaxed);
}

}  // namespace plat
