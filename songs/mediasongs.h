#pragma once

#include "platform/sequencer/noteevents.h"
#include "songs/songport.h"

namespace plat {
class MediaSystem;
}

// Songs through the platform's media command strings, "play NAME" and
// "stop NAME".
class MediaSongs final : public SongPort {
public:
    explicit MediaSongs(plat::MediaSystem& media) : media_(media) {}
    plat::Status play(const std::string& song) override;
    plat::Status stop(const std::string& song) override;
    bool playing() const override;
    bool takeNotes(std::vector<SongNote>& out) override;

private:
    plat::MediaSystem& media_;
    std::vector<plat::NoteEvent> taken_;  // kept to spare an allocation per call
};
