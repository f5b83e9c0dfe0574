#include "mediacommand.h"

#include "commandparser.h"
#include "latestjob.h"
#include "songfile.h"
#include "songplayer.h"
#include "songscan.h"

#include "platform/builtinsynth.h"

#include <atomic>
#include <vector>

namespace plat {
namespace {

std::atomic<MediaSystem*> g_current{nullptr};

}  // namespace

struct MediaSystem::Prepared {
    std::vector<std::uint8_t> file;
    SongPlan plan;
};

MediaSystem::MediaSystem(BuiltinSynth& synth) : synth_(synth), starter_(std::make_unique<LatestJob>())
{
    g_current.store(this);
}

MediaSystem::~MediaSystem()
{
    MediaSystem* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    {
        std::lock_guard lock(stateMutex_);
        ++ticket_;  // a start under way must not begin a song now
        pending_ = false;
    }
    starter_.reset();
    player_.reset();
}

MediaSystem* MediaSystem::current()
{
    return g_current.load();
}

MMResult MediaSystem::sendString(const char* command, char* returnString, std::uint32_t returnLength,
                                 std::uintptr_t)
{
    if (returnString && returnLength > 0)
        returnString[0] = '\0';
    MediaCommand parsed;
    if (const MMResult r = parseMediaCommand(command, &parsed); r != MM_OK)
        return r;
    std::lock_guard lock(commandMutex_);
    return parsed.verb == MediaCommand::Verb::Play ? play(parsed.name) : stop(parsed.name);
}

MMResult MediaSystem::play(const std::string& name)
{
    // Everything about the file is settled before anything changes, so a bad
    // request leaves a playing song alone.
    auto song = std::make_shared<Prepared>();
    if (const MMResult r = readSongFile(name, &song->file); r != MM_OK)
        return r;
    if (!scanSong(song->file, &song->plan, nullptr))
        return MM_MEDIA_BAD_FILE;
    if (const MMResult r = synth_.open(); r != MM_OK)
        return r;

    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (!player_)
            player_ = std::make_unique<SongPlayer>(*synth_.engine());
        ticket = ++ticket_;
        name_ = name;
        pending_ = true;
    }
    // After the ticket changed, so a start finishing now cannot slip in behind.
    player_->stop();
    starter_->post([this, ticket, song] { startWhenReady(ticket, *song); });
    return MM_OK;
}

MMResult MediaSystem::stop(const std::string& name)
{
    {
        std::lock_guard lock(stateMutex_);
        const bool playing = pending_ || (player_ && player_->playing());
        if (!playing || name != name_)
            return MM_MEDIA_NOT_PLAYING;
        ++ticket_;
        pending_ = false;
        name_.clear();
    }
    player_->stop();
    // A start called off may still be selecting instruments; the program sets
    // the keyboard's instrument right after "stop", and that must come last.
    starter_->waitIdle();
    return MM_OK;
}

void MediaSystem::startWhenReady(std::uint64_t ticket, const Prepared& song)
{
    if (!player_->prepareChannels(song.plan, [this, ticket] { return currentTicket(ticket); }))
        return;
    std::lock_guard lock(stateMutex_);
    if (ticket != ticket_)
        return;
    pending_ = false;
    if (!player_->start(song.file, song.plan))
        name_.clear();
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

bool MediaSystem::songPlaying() const
{
    std::lock_guard lock(stateMutex_);
    return pending_ || (player_ && player_->playing());
}

MMResult mciSendString(const char* command, char* returnString, std::uint32_t returnLength,
                       std::uintptr_t callbackWindow)
{
    MediaSystem* media = MediaSystem::current();
    return media ? media->sendString(command, returnString, returnLength, callbackWindow) : MM_MEDIA_NOT_READY;
}

}  // namespace plat
