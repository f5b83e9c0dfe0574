// The song check, which every song file passes before the player sees it.

#include "platform/media/songscan.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const plat::Result<plat::SongPlan> scanned = plat::scanSong(file);
    if (!scanned) {
        if (scanned.error().kind != plat::ErrorKind::BadFile || scanned.error().detail.empty())
            std::abort();
        return 0;
    }
    // What the check lets through is a file the player can take: a header
    // of at most the player's track count, a time it can count to.
    if (size < 14 || data[10] != 0 || data[11] == 0 || data[11] > plat::kMaxSongTracks)
        std::abort();
    const plat::SongPlan& plan = scanned.value();
    if (plan.endTick < 0 || plan.endTick > 0x0FFFFFFF)
        std::abort();
    for (const plat::ChannelSetup& channel : plan.channels) {
        if (channel.sounds && !channel.used)
            std::abort();
        if (channel.program > 127 || channel.bankMsb > 127 || channel.bankLsb > 127)
            std::abort();
        // Every channel that plays has at least the instrument it starts with.
        if (channel.sounds == channel.instruments.empty())
            std::abort();
        for (const plat::ProgramChoice& choice : channel.instruments) {
            if (choice.program < 0 || choice.program > 127 || choice.bankMsb > 127 || choice.bankLsb > 127)
                std::abort();
        }
    }
    // The copy handed to the player reads as the same song.
    const plat::Result<plat::SongPlan> again = plat::scanSong(plan.playable);
    if (!again || again.value().endTick != plan.endTick || again.value().playable != plan.playable)
        std::abort();
    return 0;
}
