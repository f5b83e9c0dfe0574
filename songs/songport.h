#pragma once

#include <string>

// What the window starts and stops its songs through. Results are not
// looked at: a song that cannot be played simply stays silent.
class SongPort {
public:
    virtual ~SongPort() = default;
    virtual void play(const std::string& song) = 0;
    virtual void stop(const std::string& song) = 0;
};

namespace songs {

// The file of song button `tag`: "1.mid" for the first one.
std::string SongFileName(int tag);

}  // namespace songs
