#pragma once

#include "platform/result/result.h"

#include <string>
#include <vector>

// A note of the playing song starting or ending.
struct SongNote {
    int channel = 0;  // 0-15
    int key = 0;      // MIDI note number
    bool on = false;
    friend bool operator==(const SongNote&, const SongNote&) = default;
};

// What the window starts and stops its songs through. The window does not
// look at the results: a song that cannot be played simply stays silent, and
// the log says why. Stopping a song that is not playing fails as NotPlaying.
class SongPort {
public:
    virtual ~SongPort() = default;
    virtual plat::Status play(const std::string& song) = 0;
    virtual plat::Status stop(const std::string& song) = 0;

    // True from play until the song is stopped or has ended by itself.
    virtual bool playing() const = 0;
    // Appends the notes the song started and ended since the last call,
    // oldest first. False when some were lost on the way.
    virtual bool takeNotes(std::vector<SongNote>& out) = 0;
};

namespace songs {

// The file of song button `tag`: "1.mid" for the first one.
std::string SongFileName(int tag);

}  // namespace songs
