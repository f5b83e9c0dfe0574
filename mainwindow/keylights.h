#pragma once

#include "songs/songport.h"

#include <array>
#include <bitset>
#include <vector>

// Which keys a playing song lights: a key is lit while at least one of the
// song's notes on it sounds, on any channel but the drums. Notes the
// keyboard does not have are ignored.
class KeyLights {
public:

    // Takes one note; returns the Tag (1-36) of the key whose light changed,
    // or 0 when none did.
    int apply(const SongNote& note);
    // Puts every light out; returns the Tags of the keys that were lit.
    std::vector<int> clear();
    bool lit(int tag) const;

private:
    static constexpr int kKeys = 36;
    std::array<std::bitset<16>, kKeys> sounding_{};  // per key, the channels whose note sounds
};
