#pragma once

#include "songs/songport.h"

#include <string>
#include <vector>

// Stands in for the song player: keeps the commands the window gave it, and
// plays back the notes and the playing state a test scripts.
class RecordingSongs : public SongPort {
public:
    plat::Status play(const std::string& song) override
    {
        commands.push_back("play " + song);
        songPlaying = true;
        return {};
    }
    plat::Status stop(const std::string& song) override
    {
        commands.push_back("stop " + song);
        const bool was = songPlaying;
        songPlaying = false;
        return was ? plat::Status() : plat::Status(plat::fail(plat::ErrorKind::NotPlaying));
    }
    bool playing() const override { return songPlaying; }
    bool takeNotes(std::vector<SongNote>& out) override
    {
        out.insert(out.end(), notes.begin(), notes.end());
        notes.clear();
        return !lost;
    }

    std::vector<std::string> commands;
    bool songPlaying = false;
    std::vector<SongNote> notes;  // handed over at the next takeNotes
    bool lost = false;
};
