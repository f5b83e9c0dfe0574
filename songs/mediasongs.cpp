#include "songs/mediasongs.h"

#include "platform/media/mediacommand.h"

namespace songs {

std::string SongFileName(int tag)
{
    return std::to_string(tag) + ".mid";
}

}  // namespace songs

void MediaSongs::play(const std::string& song)
{
    // A song that cannot be played stays silent; the media layer has put
    // why in the log (zvonkushka.songs), so a teacher's file that is refused
    // can be told from one that is quiet.
    (void)media_.send(("play " + song).c_str());
}

void MediaSongs::stop(const std::string& song)
{
    media_.mciSendString(("stop " + song).c_str(), nullptr, 0, 0);
}

bool MediaSongs::playing() const
{
    return media_.songPlaying();
}

bool MediaSongs::takeNotes(std::vector<SongNote>& out)
{
    taken_.clear();
    const bool complete = media_.takeNoteEvents(taken_);
    for (const plat::NoteEvent& e : taken_)
        out.push_back({e.channel, e.key, e.on});
    return complete;
}
