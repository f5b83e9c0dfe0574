#pragma once

#include "platform/media/noteevents.h"
#include "platform/media/songscan.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace plat {

class SynthEngine;

// One song at a time on the engine's synthesizer, through FluidSynth's file
// player. The player is driven by the audio thread (it runs inside every
// render), so everything that creates, deletes or asks a player holds the
// engine's render lock.
class SongPlayer {
public:
    // Registers as the engine's activity probe; the engine must outlive this.
    explicit SongPlayer(SynthEngine& engine);
    // Every note a song starts or ends from now on is pushed here too, from
    // the audio thread, tagged with the id of the start it belongs to.
    void watchNotes(NoteEventQueue* queue);
    // The id of the song playing or ringing out now; 0 when none.
    std::uint32_t currentSongId() const;
    ~SongPlayer();
    SongPlayer(const SongPlayer&) = delete;
    SongPlayer& operator=(const SongPlayer&) = delete;

    // Sets the song's channels to where the song expects them at its first
    // notes and loads every other instrument the song selects later.
    // Selecting an instrument loads its samples, so this is slow (tens of
    // milliseconds for a new instrument) and runs outside the render lock;
    // it asks shouldGoOn between channels to give up early. Instruments
    // loaded for a song that then does not start are let go by unpin().
    template <typename Continue>
    bool prepareChannels(const SongPlan& plan, Continue shouldGoOn)
    {
        for (int ch = 0; ch < kMidiChannels; ++ch) {
            if (!shouldGoOn())
                return false;
            prepareChannel(ch, plan.channels[ch]);
        }
        return true;
    }

    void unpin();

    // Starts a file already checked by scanSong. The song sounds from the next
    // rendered block on. False if the synthesizer could not make a player.
    bool start(const SongPlan& plan);
    // Ends the current song and silences everything it was sounding; a song
    // that already ended is only forgotten. Its instruments are let go once
    // nothing sounds.
    void stop();
    bool playing() const;

private:
    struct Song;

    void prepareChannel(int channel, const ChannelSetup& setup);
    void endSong();
    // The render lock must be held.
    bool playingLocked() const;

    SynthEngine& engine_;
    std::unique_ptr<Song> song_;  // guarded by the engine's render lock
    NoteEventQueue* notes_ = nullptr;  // guarded by the engine's render lock
    std::uint32_t lastSongId_ = 0;     // guarded by the engine's render lock
    // Read without the render lock, so the window never holds up the audio.
    std::atomic<std::uint32_t> currentSongId_{0};
};

}  // namespace plat
