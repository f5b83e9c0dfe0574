// The song check, which every song file passes before the player sees it.

#include "platform/songfile/songscan.h"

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
    // The events come in the order they are played, each a channel message
    // with its status byte, none after the song's end.
    for (std::size_t i = 0; i < plan.events.size(); ++i) {
        const plat::SongEvent& e = plan.events[i];
        if (e.message.status < 0x80 || e.message.status >= 0xF0 || e.message.data1 > 127 || e.message.data2 > 127)
            std::abort();
        if (e.tick > plan.endTick || e.us > plan.endUs || e.us < 0)
            std::abort();
        if (i > 0 && (e.tick < plan.events[i - 1].tick || e.us < plan.events[i - 1].us))
            std::abort();
    }
    return 0;
}
