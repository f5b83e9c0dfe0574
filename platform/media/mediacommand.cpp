#include "platform/media/mediacommand.h"

#include "platform/synth/builtinsynth.h"
#include "platform/files/datafile.h"
#include "platform/log/log.h"
#include "platform/media/commandparser.h"
#include "platform/media/latestjob.h"
#include "platform/songfile/songfile.h"
#include "platform/sequencer/songplayer.h"
#include "platform/songfile/songscan.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plat {

namespace {

// One line in the log for a song that will not play, with the reason; the
// reason names what is wrong with the file, never what it holds.
void logRefusedSong(const std::string& name, const Error& error)
{
    using log::Area;
    switch (error.kind) {
    case ErrorKind::NoFile:
        log::warning(Area::Songs, PLAT_LOG_TEXT("Log", "the song %1 cannot be played: there is no such file"), {name});
        break;
    case ErrorKind::BadName:
        log::warning(Area::Songs,
                     PLAT_LOG_TEXT("Log", "the song %1 cannot be played: it is not a file name in the data folder"),
                     {name});
        break;
    case ErrorKind::CannotRead:
        log::warning(Area::Songs,
                     PLAT_LOG_TEXT("Log", "the song %1 cannot be played: it cannot be read (not a regular file, "
                                          "no permission, or a read error)"),
                     {name});
        break;
    case ErrorKind::TooLarge:
        log::warning(Area::Songs, PLAT_LOG_TEXT("Log", "the song %1 cannot be played: it is larger than %2 KiB"),
                     {name, std::to_string(kMaxSongFileBytes / 1024)});
        break;
    case ErrorKind::BadFile:
        log::warning(Area::Songs,
                     PLAT_LOG_TEXT("Log", "the song %1 cannot be played: it is not a standard MIDI file, or a "
                                          "damaged one (%2)"),
                     {name, error.detail});
        break;
    case ErrorKind::PlayerFailed:
        log::warning(Area::Songs,
                     PLAT_LOG_TEXT("Log", "the song %1 cannot be played: the synthesizer could not make a player "
                                          "for it"),
                     {name});
        break;
    default:
        log::warning(Area::Songs,
                     PLAT_LOG_TEXT("Log", "the song %1 cannot be played: the synthesizer has not started"), {name});
        break;
    }
}

}  // namespace

struct MediaSystem::Prepared {
    SongPlan plan;
    std::string name;
    SongOptions options;
};

MediaSystem::MediaSystem(BuiltinSynth& synth, std::string folder)
    : synth_(synth), folder_(std::move(folder)), starter_(std::make_unique<LatestJob>())
{
    notes_.ringOnEnd(&songEnds_);
}

MediaSystem::~MediaSystem()
{
    {
        std::lock_guard lock(stateMutex_);
        ++ticket_;  // a start under way must not begin a song now
        pending_ = false;
    }
    starter_.reset();
    livePlayer_.store(nullptr, std::memory_order_release);
    player_.reset();
}

MMResult MediaSystem::mciSendString(const char* command, char* returnString, std::uint32_t returnLength,
                                    std::uintptr_t)
{
    if (returnString && returnLength > 0)
        returnString[0] = '\0';
    return send(command).code();
}

Status MediaSystem::send(const char* command)
{
    const Result<MediaCommand> parsed = parseMediaCommand(command);
    if (!parsed)
        return parsed.error();
    std::lock_guard lock(commandMutex_);
    const MediaCommand& c = parsed.value();
    return c.verb == MediaCommand::Verb::Play ? play(c.name, {}) : stop(c.name);
}

void MediaSystem::sendSongsTo(ExternalMidiOut* out)
{
    std::lock_guard lock(stateMutex_);
    songsOut_ = out;
    if (player_)
        player_->sendTo(out);
}

void MediaSystem::setTempo(int percent)
{
    tempoPercent_.store(std::clamp(percent, 25, 200), std::memory_order_relaxed);
}

std::string MediaSystem::songPath(const std::string& name) const
{
    return fileInFolder(folder_, name);
}

Status MediaSystem::playSong(const std::string& name, const SongOptions& options)
{
    std::lock_guard lock(commandMutex_);
    return play(name, options);
}

void MediaSystem::holdSongAt(std::int64_t us)
{
    if (SongPlayer* player = livePlayer_.load(std::memory_order_acquire))
        player->holdAt(us);
}

void MediaSystem::releaseSongNotes()
{
    if (SongPlayer* player = livePlayer_.load(std::memory_order_acquire))
        player->releaseHeldNotes();
}

Status MediaSystem::play(const std::string& name, const SongOptions& options)
{
    // Everything about the file is settled before anything changes, so a bad
    // request leaves a playing song alone.
    // The log names the file by the path it was looked for at.
    const std::string path = songPath(name);
    Result<std::vector<std::uint8_t>> file = readSongFile(path);
    if (!file) {
        logRefusedSong(path, file.error());
        return file.error();
    }
    Result<SongPlan> plan = scanSong(file.value());
    if (!plan) {
        logRefusedSong(path, plan.error());
        return plan.error();
    }
    // The player is bound to the engine itself, so a song asked for while
    // the SoundFont still loads waits for it rather than be held as notes.
    if (Status opened = synth_.openAndWait(); !opened) {
        logRefusedSong(path, opened.error());
        return opened;
    }
    auto song = std::make_shared<Prepared>(Prepared{std::move(plan).value(), name, options});
    keepChannelFree(*song);

    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(stateMutex_);
        makePlayer();
        ticket = ++ticket_;
        name_ = name;
        pending_ = true;
    }
    // After the ticket changed, so a start finishing now cannot slip in behind.
    player_->stop();
    // Before the start is posted: a hold the lesson moves from now on is not
    // overwritten by it.
    player_->holdAt(options.holdUs);
    starter_->post([this, ticket, song] { startWhenReady(ticket, *song); });
    return {};
}

Status MediaSystem::playPlanned(const std::string& name, SongOptions options, SongChooser choose)
{
    std::lock_guard lock(commandMutex_);
    std::uint64_t ticket = 0;
    SongPlayer* player = nullptr;
    {
        std::lock_guard state(stateMutex_);
        ticket = ++ticket_;
        name_ = name;
        pending_ = true;
        player = player_.get();
    }
    // What played before ends now, as at any "play", not once this one is read.
    if (player)
        player->stop();
    starter_->post([this, ticket, name, options, choose = std::move(choose)] {
        startPlanned(ticket, name, options, choose);
    });
    return {};
}

void MediaSystem::startPlanned(std::uint64_t ticket, const std::string& name, SongOptions options,
                               const SongChooser& choose)
{
    // The engine first: the hold lives in the player, which is bound to it.
    const Status opened = synth_.openAndWait();
    if (opened) {
        std::lock_guard lock(stateMutex_);
        if (ticket != ticket_)
            return;
        makePlayer();
        player_->holdAt(options.holdUs);
    }
    // The one read and the one parse of this start.
    const auto readPlan = [this, &name]() -> Result<SongPlan> {
        const Result<std::vector<std::uint8_t>> file = readSongFile(songPath(name));
        if (!file)
            return file.error();
        return scanSong(file.value());
    };
    Result<SongPlan> plan = opened ? readPlan() : Result<SongPlan>(opened.error());
    if (!currentTicket(ticket))
        return;
    if (!choose(plan, options) || !plan) {
        std::lock_guard lock(stateMutex_);
        if (ticket == ticket_) {
            pending_ = false;
            name_.clear();
        }
        return;
    }
    Prepared song{std::move(plan).value(), name, options};
    keepChannelFree(song);
    startWhenReady(ticket, song);
}

void MediaSystem::keepChannelFree(Prepared& song) const
{
    const int keepFree = song.options.keepFree;
    if (keepFree < 0 || keepFree >= kMidiChannels)
        return;
    const std::optional<int> moved = moveChannel(song.plan, keepFree);
    if (!moved) {
        log::warning(log::Area::Songs,
                     PLAT_LOG_TEXT("Log", "the song %1 leaves no MIDI channel free for its part on channel %2: "
                                          "that part shares the keys' channel and may change their sound"),
                     {song.name, std::to_string(keepFree + 1)});
    } else if (song.options.leaveOut && song.options.leaveOut->channel == keepFree) {
        song.options.leaveOut->channel = *moved;
    }
}

void MediaSystem::makePlayer()
{
    if (player_)
        return;
    player_ = std::make_unique<SongPlayer>(*synth_.engine());
    player_->watchNotes(&notes_);
    player_->sendTo(songsOut_);
    livePlayer_.store(player_.get(), std::memory_order_release);
}

bool MediaSystem::takeSongEnd()
{
    songEnds_.clear();
    const std::uint32_t ended = notes_.takeEnd();
    const SongPlayer* player = livePlayer_.load(std::memory_order_acquire);
    return ended != 0 && player && ended == player->currentSongId();
}

Status MediaSystem::stop(const std::string& name)
{
    bool playing = false;
    SongPlayer* player = nullptr;
    {
        std::lock_guard lock(stateMutex_);
        if (name.empty() || name != name_)
            return fail(ErrorKind::NotPlaying, name);
        playing = pending_ || (player_ && player_->playing());
        ++ticket_;
        pending_ = false;
        name_.clear();
        // None yet while a lesson's start still waits for the engine; the
        // ticket changed keeps that start from making one for its song.
        player = player_.get();
    }
    // A song that ended by itself may still ring out its last notes and
    // their echo; stopping it by name cuts them too, though it was no longer
    // playing.
    if (player)
        player->stop();
    if (!playing)
        return fail(ErrorKind::NotPlaying, name);
    // A start called off may still be selecting instruments; the program sets
    // the keyboard's instrument right after "stop", and that must come last.
    starter_->waitIdle();
    return {};
}

void MediaSystem::startWhenReady(std::uint64_t ticket, const Prepared& song)
{
    if (!player_->prepareChannels(song.plan, [this, ticket] { return currentTicket(ticket); })) {
        player_->unpin();
        return;
    }
    const SongPlayer::Instruments instruments = player_->preparedInstruments();
    bool started = false;
    {
        std::lock_guard lock(stateMutex_);
        if (ticket != ticket_) {
            player_->unpin();
            return;
        }
        pending_ = false;
        started = player_->start(song.plan, song.options.leaveOut, tempoPercent_.load(std::memory_order_relaxed));
        if (!started) {
            player_->unpin();
            name_.clear();
        }
    }
    // The log is written after the lock is let go.
    if (!started) {
        logRefusedSong(song.name, fail(ErrorKind::PlayerFailed));
        return;
    }
    if (instruments.kept < instruments.selected) {
        log::warning(log::Area::Songs,
                     PLAT_LOG_TEXT("Log", "the song %1 selects %2 instruments, more instruments than the synthesizer "
                                          "can keep ready for it (%3): its program changes to the others keep the "
                                          "channel's instrument"),
                     {songPath(song.name), std::to_string(instruments.selected), std::to_string(instruments.kept)});
    }
}

bool MediaSystem::currentTicket(std::uint64_t ticket) const
{
    std::lock_guard lock(stateMutex_);
    return ticket == ticket_;
}

void MediaSystem::waitForPendingStart()
{
    starter_->waitIdle();
}

bool MediaSystem::takeNoteEvents(std::vector<NoteEvent>& out)
{
    SongPlayer* player = nullptr;
    {
        std::lock_guard lock(stateMutex_);
        player = player_.get();
    }
    // Taken before the id is read: a song started in between then only
    // loses events of the song before it, never its own first notes.
    const std::size_t first = out.size();
    notes_.drain([&out](const NoteEvent& e) { out.push_back(e); });
    const bool complete = !notes_.takeLoss();
    const std::uint32_t current = player ? player->currentSongId() : 0;
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [current](const NoteEvent& e) { return current == 0 || e.song != current; }),
              out.end());
    return complete;
}

bool MediaSystem::songPlaying() const
{
    std::lock_guard lock(stateMutex_);
    return pending_ || (player_ && player_->playing());
}

}  // namespace plat
