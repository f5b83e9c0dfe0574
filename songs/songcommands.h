#pragma once

#include <string>

// The commands the song buttons and the stop command send to the platform's
// media player. Their results are not looked at: a song that cannot be
// played simply stays silent.
namespace songs {

// The file of song button `tag`: "1.mid" for the first one.
std::string SongFileName(int tag);

void SendPlay(const std::string& song);
void SendStop(const std::string& song);

}  // namespace songs
