#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace songgen {

struct Note {
    std::uint32_t start = 0;   // ticks from the beginning of the song
    std::uint32_t length = 0;  // ticks
    int key = 60;              // MIDI note number
};

struct Voice {
    std::string name;
    int channel = 0;
    int program = 0;
    int velocity = 90;
    std::vector<Note> notes;
};

struct Song {
    std::string title;
    int beatsPerBar = 4;
    int beatUnit = 4;
    std::map<std::uint32_t, int> tempoAt;  // tick -> quarter notes per minute
    std::vector<Voice> voices;
    std::uint32_t lengthTicks = 0;
};

// A problem in a note file, told as "file:line: message" so editors and
// build logs can jump to it.
class SongError : public std::runtime_error {
public:
    SongError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), line_(line)
    {
    }
    int line() const { return line_; }

private:
    int line_;
};

}  // namespace songgen
