#include "lessons/melody.h"

#include "lessons/tunenames.h"
#include "platform/text/guess.h"

#include <algorithm>
#include <array>
#include <queue>

namespace melody {
namespace {

constexpr std::int64_t kSkylineHoldUs = 1'000'000;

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

// The channel (of those `inPart` accepts) whose notes start with the sung
// syllables, when at least half of them and kMinSyllables do.
template <typename Accept>
std::optional<int> sungChannel(const SongNotes& song, Accept inPart)
{
    if (song.lyricUs.size() < kMinSyllables)
        return std::nullopt;
    std::array<std::vector<std::int64_t>, 16> starts;
    for (const FileNote& n : song.notes) {
        if (inPart(n))
            starts[static_cast<std::size_t>(n.channel)].push_back(n.onUs);
    }
    std::optional<int> best;
    std::size_t bestSung = 0;
    for (int ch = 0; ch < 16; ++ch) {
        std::vector<std::int64_t>& on = starts[static_cast<std::size_t>(ch)];
        if (on.empty())
            continue;
        std::sort(on.begin(), on.end());
        std::size_t sung = 0;
        for (const std::int64_t syllable : song.lyricUs) {
            const auto near = std::lower_bound(on.begin(), on.end(), syllable - kSyllableWindowUs);
            if (near != on.end() && *near <= syllable + kSyllableWindowUs)
                ++sung;
        }
        if (sung > bestSung) {
            bestSung = sung;
            best = ch;
        }
    }
    if (bestSung < kMinSyllables || bestSung * 2 < song.lyricUs.size())
        return std::nullopt;
    return best;
}

// The channel (of those `inPart` accepts) that most often holds the highest
// note sounding at a moment a note starts; the notes starting within
// kChordWindowUs of each other are one moment. Every octave counts: a tune
// above the keyboard is still the top of the music. A note held on is heard
// as the top for kSkylineHoldUs at most: a pad or an organ chord held high
// over bars is a colour, not the tune. Nothing when two voices are as often
// on top.
template <typename Accept>
std::optional<int> skylineChannel(const std::vector<FileNote>& notes, Accept inPart)
{
    std::vector<const FileNote*> starts;
    for (const FileNote& n : notes) {
        if (inPart(n))
            starts.push_back(&n);
    }
    std::stable_sort(starts.begin(), starts.end(),
                     [](const FileNote* a, const FileNote* b) { return a->onUs < b->onUs; });
    // The notes sounding, highest on top; ended ones leave when they reach
    // the top, the only place they could matter.
    const auto lower = [](const FileNote* a, const FileNote* b) { return a->key < b->key; };
    std::priority_queue<const FileNote*, std::vector<const FileNote*>, decltype(lower)> sounding(lower);
    std::array<long long, 16> tops{};
    for (std::size_t i = 0; i < starts.size();) {
        const std::int64_t moment = starts[i]->onUs;
        for (; i < starts.size() && starts[i]->onUs - moment <= kChordWindowUs; ++i)
            sounding.push(starts[i]);
        while (!sounding.empty() && sounding.top()->onUs < moment
               && std::min(sounding.top()->offUs, sounding.top()->onUs + kSkylineHoldUs) <= moment)
            sounding.pop();
        if (!sounding.empty())
            ++tops[static_cast<std::size_t>(sounding.top()->channel)];
    }
    const long long most = *std::max_element(tops.begin(), tops.end());
    if (most == 0)
        return std::nullopt;
    // Voices as often on top as each other: the skyline cannot tell them apart.
    if (std::count(tops.begin(), tops.end(), most) > 1)
        return std::nullopt;
    return static_cast<int>(std::find(tops.begin(), tops.end(), most) - tops.begin());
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
    // 1. The track whose name marks the tune.
    const auto score = [&song](std::size_t track) {
        int s = tuneNameScore(song.trackNames[track]);
        if (track < song.instrumentNames.size())
            s += tuneNameScore(song.instrumentNames[track]);
        return s;
    };
    std::vector<int> trackScores(song.trackNames.size(), 0);
    for (std::size_t t = 0; t < song.trackNames.size(); ++t)
        trackScores[t] = score(t);
    std::optional<Part> named;
    int bestScore = 0;
    for (std::size_t t = 0; t < trackScores.size(); ++t) {
        if (trackScores[t] <= bestScore)
            continue;
        const int track = static_cast<int>(t);
        if (const auto channel = busiestChannel(song.notes, [track](const FileNote& n) { return n.track == track; })) {
            named = Part{track, *channel};
            bestScore = trackScores[t];
        }
    }
    if (named)
        return named;

    // The channels that may hold the tune: any with a note in a track not
    // named as accompaniment.
    std::array<bool, 16> candidate{};
    for (const FileNote& n : song.notes) {
        if (n.channel < 0 || n.channel > 15 || n.channel == plat::kDrumChannel)
            continue;
        const bool backingTrack = n.track >= 0 && static_cast<std::size_t>(n.track) < trackScores.size()
                                  && trackScores[static_cast<std::size_t>(n.track)] < 0;
        if (!backingTrack && !isBassProgram(song.programs[static_cast<std::size_t>(n.channel)]))
            candidate[static_cast<std::size_t>(n.channel)] = true;
    }
    if (std::none_of(candidate.begin(), candidate.end(), [](bool c) { return c; }))
        return std::nullopt;
    const auto inPart = [&candidate](const FileNote& n) {
        return n.channel >= 0 && n.channel <= 15 && candidate[static_cast<std::size_t>(n.channel)];
    };

    // 2. The singer's part.
    if (const auto sung = sungChannel(song, inPart))
        return Part{-1, *sung};
    // 3. The skyline.
    if (const auto top = skylineChannel(song.notes, inPart))
        return Part{-1, *top};
    // 4. The busiest part, where the skyline has two voices as often on top.
    if (const auto channel = busiestChannel(song.notes, inPart))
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
    // The upper voice's notes kept so far that may still sound.
    std::vector<FileNote> held;
    for (std::size_t i = 0; i < notes.size();) {
        // Measured from the moment's first note, so a run of grace notes
        // each 20 ms apart does not melt into one long chord.
        const std::int64_t at = notes[i].onUs;
        std::vector<FileNote> moment;
        for (; i < notes.size() && notes[i].onUs - at <= kChordWindowUs; ++i)
            moment.push_back(notes[i]);
        std::erase_if(held, [at](const FileNote& h) { return h.offUs <= at; });
        // A note starting under a higher one that holds over most of it is
        // the lower voice's: the left hand under a held tune note.
        std::erase_if(moment, [&held](const FileNote& n) {
            return std::any_of(held.begin(), held.end(), [&n](const FileNote& h) {
                return h.key > n.key && h.offUs - n.onUs > (n.offUs - n.onUs) / 2;
            });
        });
        if (moment.empty())
            continue;
        // The top note and one hand's chord under it.
        std::sort(moment.begin(), moment.end(), [](const FileNote& a, const FileNote& b) { return a.key > b.key; });
        const int top = moment.front().key;
        std::erase_if(moment, [top](const FileNote& n) { return n.key < top - kHandSpan; });
        Step step{at, at, {}, {}};
        for (const FileNote& n : moment) {
            const int key = ontoKeyboard(n.key);
            if (step.keys.size() == kMaxStepKeys
                || std::find(step.keys.begin(), step.keys.end(), key) != step.keys.end())
                continue;
            step.keys.insert(std::upper_bound(step.keys.begin(), step.keys.end(), key), key);
            step.endUs = std::max(step.endUs, n.offUs);
            held.push_back(n);
        }
        steps.push_back(std::move(step));
    }
    // Ornaments sound with the step before them.
    std::vector<Step> played;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool ornament = i + 1 < steps.size() && steps[i + 1].atUs - steps[i].atUs < kOrnamentUs;
        if (ornament && !played.empty()) {
            Step& before = played.back();
            before.grace.insert(before.grace.end(), steps[i].keys.begin(), steps[i].keys.end());
            before.endUs = std::max(before.endUs, steps[i].endUs);
            continue;
        }
        played.push_back(std::move(steps[i]));
    }
    return played;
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
