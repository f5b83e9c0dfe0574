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
    media_.mciSendString(("play " + song).c_str(), nullptr, 0, 0);
}

void MediaSongs::stop(const std::string& song)
{
    media_.mciSendString(("stop " + song).c_str(), nullptr, 0, 0);
}
