#include "lessons/melody.h"

#include "platform/text/guess.h"

#include <algorithm>
#include <array>

namespace melody {
namespace {

struct ChannelCount {
    int onKeyboard = 0;
    int all = 0;
    long long pitchSum = 0;
};

// The channel of `notes` (those `inPart` accepts) with the most notes on
// the keyboard, the higher mean pitch on a tie; the most notes of all
// decide when none falls on the keyboard.
template <typename Accept>
std::optional<int> busiestChannel(const std::vector<FileNote>& notes, Accept inPart)
{
    std::array<ChannelCount, 16> counts{};
    for (const FileNote& n : notes) {
        if (n.channel < 0 || n.channel > 15 || n.channel == plat::kDrumChannel || !inPart(n))
            continue;
        ChannelCount& c = counts[static_cast<std::size_t>(n.channel)];
        ++c.all;
        c.pitchSum += n.key;
        if (n.key >= kLowestKey && n.key <= kHighestKey)
            ++c.onKeyboard;
    }
    std::optional<int> best;
    const auto better = [&counts](int a, int b) {
        const ChannelCount& x = counts[static_cast<std::size_t>(a)];
        const ChannelCount& y = counts[static_cast<std::size_t>(b)];
        if (x.onKeyboard != y.onKeyboard)
            return x.onKeyboard > y.onKeyboard;
        if (x.onKeyboard == 0 && x.all != y.all)
            return x.all > y.all;
        // Compares the means without dividing: x.sum / x.all > y.sum / y.all.
        return x.pitchSum * y.all > y.pitchSum * x.all;
    };
    for (int ch = 0; ch < 16; ++ch) {
        if (counts[static_cast<std::size_t>(ch)].all == 0)
            continue;
        if (!best || better(ch, *best))
            best = ch;
    }
    return best;
}

}  // namespace

bool namesMelody(std::string_view trackName)
{
    // The same reading of the bytes as the help text's, so a teacher's file
    // names its tune in whichever encoding her sequencer writes.
    const QString name = plat::text::decodeUtf8OrCp1251(trackName).toLower();
    return name.contains(u"melody") || name.contains(u"мелодия");
}

std::optional<Part> findPart(const SongNotes& song)
{
    for (std::size_t t = 0; t < song.trackNames.size(); ++t) {
        if (!namesMelody(song.trackNames[t]))
            continue;
        const int track = static_cast<int>(t);
        if (const auto channel = busiestChannel(song.notes, [track](const FileNote& n) { return n.track == track; }))
            return Part{track, *channel};
    }
    if (const auto channel = busiestChannel(song.notes, [](const FileNote&) { return true; }))
        return Part{-1, *channel};
    return std::nullopt;
}

int ontoKeyboard(int key)
{
    while (key < kLowestKey)
        key += 12;
    while (key > kHighestKey)
        key -= 12;
    return key;
}

std::vector<Step> stepsOf(const SongNotes& song, const Part& part)
{
    std::vector<FileNote> notes;
    for (const FileNote& n : song.notes) {
        if (part.contains(n))
            notes.push_back(n);
    }
    std::stable_sort(notes.begin(), notes.end(), [](const FileNote& a, const FileNote& b) { return a.onUs < b.onUs; });
    std::vector<Step> steps;
    for (const FileNote& n : notes) {
        const int key = ontoKeyboard(n.key);
        // Measured from the step's first note, so a run of grace notes each
        // 20 ms apart does not melt into one long chord.
        if (steps.empty() || n.onUs - steps.back().atUs > kChordWindowUs)
            steps.push_back(Step{n.onUs, n.offUs, {}});
        Step& step = steps.back();
        step.endUs = std::max(step.endUs, n.offUs);
        if (std::find(step.keys.begin(), step.keys.end(), key) == step.keys.end())
            step.keys.insert(std::upper_bound(step.keys.begin(), step.keys.end(), key), key);
    }
    return steps;
}

std::optional<Melody> findMelody(const SongNotes& song)
{
    const std::optional<Part> part = findPart(song);
    if (!part)
        return std::nullopt;
    Melody m{*part, stepsOf(song, *part)};
    if (m.steps.empty())
        return std::nullopt;
    return m;
}

}  // namespace melody
