/*
 * Turns a song plan into SongNotes: names, lyric times and programs are copied over, then one pass
 * through the events builds the notes.
 */
#include "lessons/songnotes.h"

#include <array>
#include <vector>

namespace melody {

SongNotes songNotesOf(const plat::SongPlan& plan)
{
    SongNotes out;
    out.trackNames = plan.trackNames;
    out.instrumentNames = plan.instrumentNames;
    out.lyricUs = plan.lyricUs;
    for (int ch = 0; ch < plat::kMidiChannels; ++ch)
        out.programs[static_cast<std::size_t>(ch)] = plan.channels[static_cast<std::size_t>(ch)].program;
    // Per channel and key, the notes started and not yet ended, oldest first.
    std::array<std::vector<std::size_t>, plat::kMidiChannels * 128> open;
    for (const plat::SongEvent& e : plan.events) {
        const plat::ShortMessage m = e.message;
        if (m.kind() != plat::ShortMessage::kNoteOn && m.kind() != plat::ShortMessage::kNoteOff)
            continue;
        // Channel 1, key 60 lands in slot 188; the track plays no part.
        auto& started = open[static_cast<std::size_t>(m.channel() * 128 + m.note())];
        if (m.startsNote()) {
            // An index, since growing `notes` may move its elements; taken before the push, it is
            // the new note's own.
            started.push_back(out.notes.size());
            out.notes.push_back({e.track, m.channel(), m.note(), e.us, plan.endUs});
        } else if (!started.empty()) {
            // Starts at 0 and 10 with ends at 20 and 30 give 0-20 and 10-30; an end with nothing
            // open is dropped.
            out.notes[started.front()].offUs = e.us;
            started.erase(started.begin());
        }
    }
    return out;
}

}  // namespace melody
