#include "lessons/medialessonsound.h"

#include "lessons/lesson.h"
#include "platform/log/log.h"
#include "platform/media/mediacommand.h"
#include "platform/midi/shortmessage.h"
#include "platform/sequencer/songplayer.h"
#include "platform/songfile/songscan.h"

#include <QMetaObject>
#include <QSocketNotifier>

MediaLessonSound::MediaLessonSound(plat::MediaSystem& media, QObject* parent) : QObject(parent), media_(media)
{
    if (media_.songEndDescriptor() >= 0) {
        songEnds_ = new QSocketNotifier(media_.songEndDescriptor(), QSocketNotifier::Read, this);
        connect(songEnds_, &QSocketNotifier::activated, this, [this] { songEndRang(); });
    }
}

MediaLessonSound::~MediaLessonSound()
{
    stop();
    // A start of ours may still be reading; it must not post to us once gone.
    media_.waitForPendingStart();
}

void MediaLessonSound::start(const std::string& song)
{
    stop();
    const std::uint64_t generation = ++generation_;
    song_ = song;
    // Held at its very start until the lesson says how far it may go. The
    // keys play on their own channel throughout: a part of the song there
    // would change their instrument and cut their notes.
    plat::SongOptions options;
    options.holdUs = 0;
    options.keepFree = plat::kKeyboardChannel;
    // On the song's start thread: the tune is found in the plan the
    // accompaniment is then played from, so both come from the one read.
    auto choose = [this, generation, song](const plat::Result<plat::SongPlan>& plan, plat::SongOptions& chosen) {
        std::optional<songs::Tune> tune;
        // A song that cannot be read is reported when it is refused to
        // play, as any song is.
        if (plan) {
            tune = songs::tuneOf(plan.value());
            if (!tune)
                plat::log::warning(plat::log::Area::Songs,
                                   PLAT_LOG_TEXT("Log", "the song %1 has no tune to play along with (only "
                                                        "chords, bass or drums, or no notes at all): it plays to "
                                                        "listen"),
                                   {song});
        }
        if (tune)
            chosen.leaveOut = plat::SongOptions::Part{tune->part.track, tune->part.channel};
        const bool play = tune.has_value();
        QMetaObject::invokeMethod(
            this, [this, generation, tune = std::move(tune)]() mutable { read(generation, std::move(tune)); },
            Qt::QueuedConnection);
        return play;
    };
    if (!media_.playPlanned(song, options, std::move(choose)))
        QMetaObject::invokeMethod(
            this, [this, generation] { read(generation, std::nullopt); }, Qt::QueuedConnection);
}

void MediaLessonSound::read(std::uint64_t generation, std::optional<songs::Tune> tune)
{
    if (generation != generation_)
        return;
    held_ = tune.has_value();
    // Nothing plays: a later stop must not end a song the window starts
    // under the same name to listen to.
    if (!tune)
        song_.clear();
    if (listener_)
        listener_->songRead(std::move(tune));
}

void MediaLessonSound::songEndRang()
{
    // Taken whatever song ended, so the descriptor is quiet again.
    const bool ended = media_.takeSongEnd();
    if (ended && held_ && listener_)
        listener_->songEnded();
}

void MediaLessonSound::playUntil(std::int64_t us)
{
    media_.holdSongAt(us == lesson::kNoLimit ? plat::kSongNoHold : us);
}

void MediaLessonSound::stop()
{
    ++generation_;
    held_ = false;
    if (song_.empty())
        return;
    // A song that already ended is refused as not playing, which is as good.
    (void)media_.send(("stop " + song_).c_str());
    song_.clear();
}

int MediaLessonSound::tempoPercent() const
{
    return media_.tempo();
}
