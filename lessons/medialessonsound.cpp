#include "lessons/medialessonsound.h"

#include "platform/log/log.h"
#include "platform/media/mediacommand.h"
#include "platform/songfile/songfile.h"
#include "platform/sequencer/songplayer.h"
#include "platform/songfile/songscan.h"
#include "platform/midi/shortmessage.h"
#include "lessons/lesson.h"

std::optional<songs::Tune> MediaLessonSound::start(const std::string& song)
{
    stop();
    const auto file = plat::readSongFile(media_.songPath(song));
    if (!file)
        return std::nullopt;
    // A song the player cannot read is reported as it is refused.
    const auto plan = plat::scanSong(file.value());
    if (!plan)
        return std::nullopt;
    auto tune = songs::tuneOf(plan.value());
    if (!tune) {
        plat::log::warning(plat::log::Area::Songs,
                           PLAT_LOG_TEXT("Log", "the song %1 has no tune to play along with (no track named "
                                                "melody and no notes off the drums): it plays to listen"),
                           {song});
        return std::nullopt;
    }
    // Held at its very start until the lesson says how far it may go; the
    // tune is the child's.
    plat::SongOptions options;
    options.holdUs = 0;
    options.leaveOut = plat::SongOptions::Part{tune->part.track, tune->part.channel};
    // The keys play on their own channel throughout: a part of the song
    // there would change their instrument and cut their notes.
    options.keepFree = plat::kKeyboardChannel;
    if (!media_.playSong(song, options))
        return std::nullopt;
    song_ = song;
    return tune;
}

void MediaLessonSound::playUntil(std::int64_t us)
{
    media_.holdSongAt(us == lesson::kNoLimit ? plat::kSongNoHold : us);
}

bool MediaLessonSound::ended() const
{
    return !song_.empty() && !media_.songPlaying();
}

void MediaLessonSound::stop()
{
    if (song_.empty())
        return;
    // A song that already ended is refused as not playing, which is as good.
    (void)media_.send(("stop " + song_).c_str());
    song_.clear();
}
