#pragma once

#include "platform/media/mediaresult.h"
#include "platform/result/result.h"

#include "platform/realtime/bell.h"
#include "platform/sequencer/noteevents.h"
#include "platform/sequencer/songplayer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The media command call of the platform: "play NAME" starts the standard
// MIDI file NAME of the songs' folder on the built-in synthesizer and
// returns at once, the song playing in the background; "stop NAME" ends it
// and silences what it sounded. Nothing else is understood.
namespace plat {

class BuiltinSynth;
class LatestJob;

// Decides, on the song's start thread, how a song read there is played:
// given its plan (or why the file could not be read or parsed), it fills in
// the part of `options` left out and the channel kept free, or returns
// false to leave the song unplayed. Whatever it reports of the song it
// reports itself.
using SongChooser = std::function<bool(const Result<SongPlan>& plan, SongOptions& options)>;

// The songs of the process. The program (or a test) makes one, keeps it for
// the run and passes it to whoever plays songs. Commands may come from any
// thread; they are handled one at a time.
class MediaSystem {
public:
    // Songs are read from `folder`, opened by its path at every "play", or
    // from the working directory when it is empty.
    explicit MediaSystem(BuiltinSynth& synth, std::string folder = {});
    ~MediaSystem();
    MediaSystem(const MediaSystem&) = delete;
    MediaSystem& operator=(const MediaSystem&) = delete;

    // command: "play NAME" or "stop NAME". returnString, when given, receives
    // an empty string; callbackWindow is not used (there is no notify).
    MMResult mciSendString(const char* command, char* returnString, std::uint32_t returnLength,
                           std::uintptr_t callbackWindow);
    // The same command, with the reason of a refusal (what in a file could
    // not be read, for instance) for the log.
    Status send(const char* command);

    // "play NAME" with options: a play-along lesson starts its song held
    // before the tune's first note and without the tune's notes.
    Status playSong(const std::string& name, const SongOptions& options);
    // "play NAME" as a lesson starts it: returns at once, and the file is
    // read and parsed once, on the song's start thread, where `choose`
    // decides from that one plan how it plays. The hold of `options` is in
    // force before choose is asked, so one moved as soon as the plan is
    // known is not overruled by the start.
    Status playPlanned(const std::string& name, SongOptions options, SongChooser choose);
    // Moves the hold of the song playing (see SongPlayer::holdAt); never
    // waits. A song not started yet starts with the latest hold.
    void holdSongAt(std::int64_t us);
    // Ends the notes the song holds while it waits at its hold.
    void releaseSongNotes();
    // The songs started from now on play on `out` while it takes their
    // messages (an output port instead of the built-in synthesizer).
    void sendSongsTo(ExternalMidiOut* out);
    // The path the song NAME is read from.
    std::string songPath(const std::string& name) const;
    // The speed songs start at from now on, in percent of their own (25 to
    // 200; 100, as written, unless set); the pitch stays.
    void setTempo(int percent);
    int tempo() const { return tempoPercent_.load(std::memory_order_relaxed); }

    // A song asked for starts once its instruments are loaded, off the
    // caller's thread. Returns when the last one asked for has started (or was
    // called off), e.g. before rendering a song offline.
    void waitForPendingStart();
    // True from a successful "play" until the song is stopped or has ended.
    bool songPlaying() const;
    // Appends the notes the current song started and ended since the last
    // call, oldest first; those of songs stopped since are left out. False
    // when some were lost because nobody took them for too long. For one
    // thread only; never holds up the audio.
    bool takeNoteEvents(std::vector<NoteEvent>& out);
    // Readable once a song played its last event, so that an event loop
    // hears of it without asking; takeSongEnd() makes it quiet again.
    int songEndDescriptor() const { return songEnds_.descriptor(); }
    // True when the song asked for last played its last event since the
    // last call; a song stopped before its end never is. For one thread only.
    bool takeSongEnd();

private:
    struct Prepared;

    Status play(const std::string& name, const SongOptions& options);
    Status stop(const std::string& name);
    void keepChannelFree(Prepared& song) const;
    // Makes the player once the engine runs; under stateMutex_.
    void makePlayer();
    void startPlanned(std::uint64_t ticket, const std::string& name, SongOptions options, const SongChooser& choose);
    void startWhenReady(std::uint64_t ticket, const Prepared& song);
    bool currentTicket(std::uint64_t ticket) const;

    BuiltinSynth& synth_;
    const std::string folder_;
    std::mutex commandMutex_;    // one command at a time
    mutable std::mutex stateMutex_;  // the fields below; taken by the start job too
    std::string name_;           // of the song asked for last, empty after stop
    std::uint64_t ticket_ = 0;   // changed by every play and stop: a start it outdates is dropped
    bool pending_ = false;       // asked for and not started yet
    rt::Bell songEnds_;                   // before the queue that rings it
    NoteEventQueue notes_;                // before the player, which pushes to it
    std::unique_ptr<SongPlayer> player_;  // made once the engine runs
    ExternalMidiOut* songsOut_ = nullptr;  // guarded by stateMutex_
    std::atomic<SongPlayer*> livePlayer_{nullptr};  // the same, for the lesson's calls that never wait
    std::atomic<int> tempoPercent_{100};
    std::unique_ptr<LatestJob> starter_;  // last: its job uses the rest
};

}  // namespace plat
