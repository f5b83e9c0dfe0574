#include "platform/media/songplayer.h"

#include "platform/synthengine.h"

#include <fluidsynth.h>

#include <bitset>

namespace plat {
namespace {

constexpr int kCcBankMsb = 0;
constexpr int kCcSustain = 64;
constexpr int kCcSostenuto = 66;
constexpr int kCcAllSoundOff = 120;
constexpr int kCcResetControllers = 121;
constexpr int kCcAllNotesOff = 123;
constexpr int kCcFirstModeMessage = 124;  // omni off, omni on, mono on, poly on
constexpr int kCcLastModeMessage = 127;

struct PlayerDeleter {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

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
    fluid_synth_t* synth = nullptr;
    SynthEngine* engine = nullptr;
    std::unique_ptr<fluid_player_t, PlayerDeleter> player;
    std::array<bool, kMidiChannels> channels{};
    std::int64_t endTick = 0;
    bool released = false;  // written by the audio thread, under the render lock
    bool modesChanged = false;  // the song sent a mode message; the audio thread's, under the render lock
    ChannelModes startModes;    // as the song found them
    std::uint32_t id = 0;
    NoteEventQueue* notes = nullptr;
    // Notes started and not yet ended, so the song's end can end them for
    // whoever watches; the audio thread's alone.
    std::bitset<kMidiChannels * 128> sounding;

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

    // Song events go to the synthesizer except system exclusive ones: a
    // General MIDI or GS reset in a file would reset the keyboard's channel
    // and reload instruments inside the audio thread.
    static int forward(void* data, fluid_midi_event_t* event)
    {
        const int type = fluid_midi_event_get_type(event);
        if (type < 0x80 || type >= 0xF0)
            return FLUID_OK;
        auto* song = static_cast<Song*>(data);
        const int channel = fluid_midi_event_get_channel(event);
        if (type == 0x90 || type == 0x80) {
            const bool on = type == 0x90 && fluid_midi_event_get_velocity(event) > 0;
            song->noteChanged(channel, fluid_midi_event_get_key(event), on);
        } else if (type == 0xB0) {
            const int control = fluid_midi_event_get_control(event);
            if (control == kCcAllNotesOff || control == kCcAllSoundOff)
                song->endNotes(channel);
            if (control >= kCcFirstModeMessage && control <= kCcLastModeMessage)
                song->modesChanged = true;
        } else if (type == 0xC0) {
            song->engine->changeProgram(channel, fluid_midi_event_get_program(event));
            return FLUID_OK;
        }
        return fluid_synth_handle_midi_event(song->synth, event);
    }

    // Called by the player after the events of each tick. Once the last
    // event went out, a note the file never ended or a pedal it left down
    // would ring for ever: release them, as a player would at the end.
    static int onTick(void* data, int tick)
    {
        auto* song = static_cast<Song*>(data);
        if (!song->released && tick >= song->endTick) {
            song->released = true;
            for (int ch = 0; ch < kMidiChannels; ++ch) {
                if (!song->channels[ch])
                    continue;
                fluid_synth_cc(song->synth, ch, kCcSustain, 0);
                fluid_synth_cc(song->synth, ch, kCcSostenuto, 0);
                fluid_synth_all_notes_off(song->synth, ch);
                song->endNotes(ch);
                fluid_synth_bank_select(song->synth, ch, defaultBank(ch));
            }
            if (song->modesChanged) {
                restoreModes(song->synth, song->startModes);
                song->modesChanged = false;  // the stop that follows has nothing left to put back
            }
        }
        return FLUID_OK;
    }
};

SongPlayer::SongPlayer(SynthEngine& engine) : engine_(engine)
{
    engine_.setActivityProbe([this] { return playingLocked(); });
}

SongPlayer::~SongPlayer()
{
    engine_.setActivityProbe({});
    stop();
}

void SongPlayer::prepareChannel(int channel, const ChannelSetup& setup)
{
    if (!setup.used)
        return;
    fluid_synth_t* synth = engine_.raw();
    // Bends, pedals and banks left by whatever played before do not carry
    // into the song.
    fluid_synth_cc(synth, channel, kCcResetControllers, 0);
    fluid_synth_bank_select(synth, channel, defaultBank(channel));
    if (!setup.sounds)
        return;
    // The same messages the song sends, so its own program change then finds
    // the instrument selected and does nothing.
    if (setup.bankMsb >= 0)
        fluid_synth_cc(synth, channel, kCcBankMsb, setup.bankMsb);
    if (setup.bankLsb >= 0)
        fluid_synth_cc(synth, channel, kCcBankMsb + 32, setup.bankLsb);
    engine_.changeProgram(channel, setup.program >= 0 ? setup.program : 0);
    for (const ProgramChoice& choice : setup.instruments)
        (void)engine_.pinProgram(channel, choice.bankMsb, choice.bankLsb, choice.program);
}

void SongPlayer::unpin()
{
    engine_.unpinPrograms();
}

bool SongPlayer::start(const SongPlan& plan)
{
    // The instruments just loaded for this song stay.
    endSong();
    {
        auto lock = engine_.renderLock();
        // Declared after the lock: a player that fails half-way is deleted
        // while the render is still held off.
        auto song = std::make_unique<Song>();
        song->synth = engine_.raw();
        song->engine = &engine_;
        song->startModes = currentModes(song->synth);
        song->endTick = plan.endTick;
        song->id = ++lastSongId_;
        song->notes = notes_;
        for (int ch = 0; ch < kMidiChannels; ++ch)
            song->channels[ch] = plan.channels[ch].used;
        song->player.reset(new_fluid_player(song->synth));
        fluid_player_t* p = song->player.get();
        if (!p)
            return false;
        fluid_player_set_playback_callback(p, &Song::forward, song.get());
        fluid_player_set_tick_callback(p, &Song::onTick, song.get());
        if (fluid_player_add_mem(p, plan.playable.data(), plan.playable.size()) != FLUID_OK || fluid_player_play(p) != FLUID_OK)
            return false;
        currentSongId_.store(song->id, std::memory_order_release);
        song_ = std::move(song);
    }
    // Not under the render lock: a paused stream takes its own lock to resume,
    // and its audio thread takes the render lock inside that one.
    engine_.wake();
    return true;
}

void SongPlayer::stop()
{
    endSong();
    unpin();
}

void SongPlayer::endSong()
{
    std::unique_ptr<Song> old;
    {
        auto lock = engine_.renderLock();
        if (!song_)
            return;
        old = std::move(song_);
        old->player.reset();
        currentSongId_.store(0, std::memory_order_release);
        // Under the render lock: between the two calls no channel listens.
        if (old->modesChanged)
            restoreModes(engine_.raw(), old->startModes);
    }
    // Deleting a player leaves its notes hanging; cut them at once (a song
    // that ended may still ring out its last notes) and leave the channels as
    // a reset would: the program chooses instruments anew.
    fluid_synth_t* synth = engine_.raw();
    for (int ch = 0; ch < kMidiChannels; ++ch) {
        if (!old->channels[ch])
            continue;
        fluid_synth_all_sounds_off(synth, ch);
        fluid_synth_cc(synth, ch, kCcResetControllers, 0);
        fluid_synth_bank_select(synth, ch, defaultBank(ch));
    }
}

void SongPlayer::watchNotes(NoteEventQueue* queue)
{
    auto lock = engine_.renderLock();
    notes_ = queue;
    if (song_)
        song_->notes = queue;
}

std::uint32_t SongPlayer::currentSongId() const
{
    return currentSongId_.load(std::memory_order_acquire);
}

bool SongPlayer::playing() const
{
    auto lock = engine_.renderLock();
    return playingLocked();
}

bool SongPlayer::playingLocked() const
{
    // FluidSynth 2.3's player reports "playing" after its last event for as
    // long as any voice of the synthesizer sounds, the keyboard's included;
    // the song is over once its last event went out.
    return song_ && !song_->released && fluid_player_get_status(song_->player.get()) == FLUID_PLAYER_PLAYING;
}

}  // namespace plat
