#include "songcommands.h"

#include "platform/media/mediacommand.h"

namespace songs {

std::string SongFileName(int tag)
{
    return std::to_string(tag) + ".mid";
}

void SendPlay(const std::string& song)
{
    plat::mciSendString(("play " + song).c_str(), nullptr, 0, 0);
}

void SendStop(const std::string& song)
{
    plat::mciSendString(("stop " + song).c_str(), nullptr, 0, 0);
}

}  // namespace songs
