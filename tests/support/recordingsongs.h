#pragma once

#include "songs/songport.h"

#include <string>
#include <vector>

// Stands in for the song player and keeps the commands the window gave it.
class RecordingSongs : public SongPort {
public:
    void play(const std::string& song) override { commands.push_back("play " + song); }
    void stop(const std::string& song) override { commands.push_back("stop " + song); }
    std::vector<std::string> commands;
};
