#pragma once

#include "platform/sequencer/noteevents.h"
#include "platform/songfile/songscan.h"
#include "platform/engine/synthengine.h"
#include "platform/midi/midiport.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plat {

// The song position a song plays up to when nothing holds it.
inline constexpr std::int64_t kSongNoHold = std::numeric_limits<std::int64_t>::max();

// How a song is played, beyond the file itself. The defaults play it whole.
struct SongOptions {
    // The song plays its events before this time (microseconds from its
    // start) and waits there with its clock stopped; see SongPlayer::holdAt.
    std::int64_t holdUs = kSongNoHold;
    // A part whose notes are not played (the controllers and program changes
    // still are, so the channel stays set up for whoever plays the part
    // instead): one channel, in one track or (track -1) in every track.
    struct Part {
        int track = -1;
        int channel = 0;
    };
    std::optional<Part> leaveOut;
    // A channel someone else plays on while the song sounds (-1: none): the
    // song's part on it moves to a channel the song leaves free (see
    // moveChannel), and leaveOut follows it there.
    int keepFree = -1;
};

// One song at a time on the engine's synthesizer. The song is read, timed
// and its instruments loaded before it starts (SongPlan, prepareChannels);
// then it is handed to the audio thread, which only walks its events and
// sends them to the synthesizer. Nothing on the audio thread allocates,
// frees, reads a file or waits for a lock: the song is handed over through
// an atomic pointer, and whoever takes it back waits, off the audio thread,
// until the render is out of it, then frees it there.
//
// start, stop, holdAt and playing may come from any thread but the audio
// thread; they are serialised among themselves.
class SongPlayer final : private RenderSource {
public:
    // Registers as the engine's render source; the engine must outlive this.
    explicit SongPlayer(SynthEngine& engine);
    // Every note a song starts or ends from now on is pushed here too, from
    // the audio thread, tagged with the id of the start it belongs to, and
    // the song's end once its last event went out (a song stopped has
    // none). Takes effect from the next start.
    void watchNotes(NoteEventQueue* queue);
    // Songs started from now on play on `out` while it takes their
    // messages, and on the engine while it does not; null for the engine
    // alone.
    void sendTo(ExternalMidiOut* out);
    // The id of the song playing or ringing out now; 0 when none.
    std::uint32_t currentSongId() const;
    ~SongPlayer() override;
    SongPlayer(const SongPlayer&) = delete;
    SongPlayer& operator=(const SongPlayer&) = delete;

    // Sets the song's channels to where the song expects them at its first
    // notes and loads every other instrument the song selects later.
    // Selecting an instrument loads its samples, so this is slow (tens of
    // milliseconds for a new instrument); it asks shouldGoOn between
    // channels to give up early. Instruments loaded for a song that then
    // does not start are let go by unpin().
    //
    // The render loads no instrument, so a song that selects more than the
    // synthesizer keeps ready (SynthEngine::kMostPinned, fewer while a song
    // before still rings) is cut to those it keeps, in this order: each
    // channel's first instrument, then the others the song changes to,
    // channel by channel, then those of the channels that play no note.
    // A program change to one left out keeps the channel's instrument.
    template <typename Continue>
    bool prepareChannels(const SongPlan& plan, Continue shouldGoOn)
    {
        prepared_ = {};
        seen_.clear();
        for (int ch = 0; ch < kMidiChannels; ++ch) {
            if (!shouldGoOn())
                return false;
            prepareChannel(ch, plan.channels[ch]);
        }
        for (int ch = 0; ch < kMidiChannels; ++ch) {
            if (!shouldGoOn())
                return false;
            pinLaterInstruments(ch, plan.channels[ch]);
        }
        for (int ch = 0; ch < kMidiChannels; ++ch) {
            if (!shouldGoOn())
                return false;
            pinSilentChannel(ch, plan);
        }
        return true;
    }
    // The instruments the song prepared last selects, and how many of them
    // are kept ready; for the song start's thread, after prepareChannels.
    struct Instruments {
        int selected = 0;
        int kept = 0;
    };
    Instruments preparedInstruments() const { return prepared_; }
    void unpin();

    // Starts a song read by scanSong, held where holdAt last put it. It
    // sounds from the next rendered block on. False if it cannot be played.
    // `tempoPercent` plays it that much faster or slower (100: as written),
    // the pitch unchanged; holds and positions stay in the song's own time.
    bool start(const SongPlan& plan, std::optional<SongOptions::Part> leaveOut = {}, int tempoPercent = 100);
    // Ends the current song and silences everything it was sounding; a song
    // that already ended is only forgotten. Its instruments are let go once
    // nothing sounds.
    void stop();
    // True from start until the song's last event went out or it was stopped.
    bool playing() const;

    // The hook a play-along lesson drives the song by, without a lock: the
    // song plays its events before `us` (microseconds from its start, the
    // times of SongPlan::events) and waits there, its clock stopped, until
    // the limit moves on; kSongNoHold lets it play to its end. Holds for the
    // songs started after it too. Notes still
    // sounding while it waits are ended after kHeldNotesRingUs, so nothing
    // rings on for ever; releaseHeldNotes() ends them at once.
    void holdAt(std::int64_t us);
    void releaseHeldNotes();
    static constexpr std::int64_t kHeldNotesRingUs = 3'000'000;
    // Where the song's clock stands now, in microseconds from its start; 0
    // when no song plays.
    std::int64_t positionUs() const;

private:
    struct Song;

    void prepareChannel(int channel, const ChannelSetup& setup);
    void pinLaterInstruments(int channel, const ChannelSetup& setup);
    void pinSilentChannel(int channel, const SongPlan& plan);
    bool pin(int channel, const ProgramChoice& choice, bool mayPin = true);
    void endSong();

    // RenderSource, on the audio thread.
    void advance(int frames) override;
    bool busy() const override;

    SynthEngine& engine_;
    // What prepareChannels found; the song start's thread only.
    struct Seen {
        ProgramChoice choice;
        bool drums = false;
        bool kept = false;
    };
    std::vector<Seen> seen_;
    Instruments prepared_;
    mutable std::mutex ownerMutex_;    // the fields below, for the threads that start and stop
    std::unique_ptr<Song> song_;       // the one the render plays, or the last one it played
    NoteEventQueue* notes_ = nullptr;
    ExternalMidiOut* out_ = nullptr;
    std::uint32_t lastSongId_ = 0;

    // Shared with the render.
    std::atomic<Song*> active_{nullptr};
    std::atomic<int> renderUsers_{0};  // renders inside active_ now
    std::atomic<bool> sounding_{false};  // a song started and its last event not yet out
    std::atomic<std::int64_t> holdUs_{kSongNoHold};
    // The hold the song rests at, its clock stopped and its held notes
    // ended: nothing is to be sent until the hold moves, so the stream may
    // pause. -1 while it moves on.
    std::atomic<std::int64_t> restingAt_{-1};
    std::atomic<bool> releaseRequested_{false};
    std::atomic<std::int64_t> positionUs_{0};
    std::atomic<std::uint32_t> currentSongId_{0};
};

}  // namespace plat
