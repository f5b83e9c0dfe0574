#include "mainwindow/keylights.h"

#include "mainwindow/formlayout.h"
#include "platform/midi/shortmessage.h"

int KeyLights::apply(const SongNote& note)
{
    const int tag = note.key - formlayout::kKeyNoteOffset;
    // General MIDI percussion has no pitch to show.
    if (note.channel == plat::kDrumChannel || note.channel < 0 || note.channel > 15 || tag < 1 || tag > kKeys)
        return 0;
    std::bitset<16>& channels = sounding_[static_cast<std::size_t>(tag - 1)];
    const bool wasLit = channels.any();
    channels.set(static_cast<std::size_t>(note.channel), note.on);
    return channels.any() != wasLit ? tag : 0;
}

std::vector<int> KeyLights::clear()
{
    std::vector<int> wereLit;
    for (int tag = 1; tag <= kKeys; ++tag) {
        std::bitset<16>& channels = sounding_[static_cast<std::size_t>(tag - 1)];
        if (channels.any())
            wereLit.push_back(tag);
        channels.reset();
    }
    return wereLit;
}

bool KeyLights::lit(int tag) const
{
    return tag >= 1 && tag <= kKeys && sounding_[static_cast<std::size_t>(tag - 1)].any();
}
