#include "songs/mediasongs.h"

#include "platform/media/mediacommand.h"

namespace songs {

std::string SongFileName(int tag)
{
    return std::to_string(tag) + ".mid";
}

}  // namespace songs

plat::Status MediaSongs::play(const std::string& song)
{
    // The media layer puts why a song cannot be played in the log
    // (zvonkushka.songs), so a teacher's file that is refused can be told
    // from one that is quiet.
    return media_.send(("play " + song).c_str());
}

plat::Status MediaSongs::stop(const std::string& song)
{
    return media_.send(("stop " + song).c_str());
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
