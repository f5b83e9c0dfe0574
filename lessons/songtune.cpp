#include "lessons/songtune.h"

#include "platform/songfile/songscan.h"
#include "lessons/songnotes.h"

namespace songs {

std::optional<Tune> readTune(std::span<const std::uint8_t> file)
{
    const plat::Result<plat::SongPlan> plan = plat::scanSong(file);
    if (!plan)
        return std::nullopt;
    return tuneOf(plan.value());
}

std::optional<Tune> tuneOf(const plat::SongPlan& plan)
{
    auto found = melody::findMelody(melody::songNotesOf(plan));
    if (!found || found->steps.empty())
        return std::nullopt;
    Tune tune;
    tune.part = found->part;
    tune.steps = std::move(found->steps);
    // The instrument in effect at the tune's first note: its channel's
    // changes up to that note, from any track, in the order they are played.
    for (const plat::SongEvent& e : plan.events) {
        const plat::ShortMessage m = e.message;
        if (m.channel() != tune.part.channel)
            continue;
        if (m.startsNote() && tune.part.contains({e.track, m.channel(), m.note(), e.us, e.us}))
            break;
        if (m.kind() == plat::ShortMessage::kProgramChange)
            tune.program = m.data1 & 0x7F;
        else if (m.kind() == plat::ShortMessage::kControlChange && m.data1 == 0)
            tune.bankMsb = m.data2 & 0x7F;
    }
    return tune;
}

}  // namespace songs
