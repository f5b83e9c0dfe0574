// How well the lessons find a song's tune in real MIDI files, and whether
// the steps they make of it can be played: reads a reference table of files
// and the part each one's tune is in, and prints, file by file and in sum,
// where the tune rule agrees. realsongs.sh fetches the files and runs it.
//
//   tune_bench REFERENCE ROOT [FILE...]
//
// REFERENCE: lines "package<TAB>path<TAB>expected<TAB>why", the path inside
// ROOT/package; expected is a channel 1-16, several joined by commas where
// the tune is doubled on them, or "none" for a song without a tune. The
// FILEs after it are every MIDI file fetched, for the figures on steps.
#include "lessons/melody.h"
#include "lessons/songnotes.h"
#include "platform/songfile/songfile.h"
#include "platform/songfile/songscan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Reference {
    std::string package;
    std::string path;
    std::vector<int> channels;  // empty: no tune
    std::string why;
};

std::vector<Reference> readReference(const std::string& file)
{
    std::vector<Reference> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Reference r;
        std::string expected;
        std::getline(fields, r.package, '\t');
        std::getline(fields, r.path, '\t');
        std::getline(fields, expected, '\t');
        std::getline(fields, r.why);
        if (expected != "none") {
            std::istringstream list(expected);
            for (std::string ch; std::getline(list, ch, ',');)
                r.channels.push_back(std::stoi(ch));
        }
        out.push_back(std::move(r));
    }
    return out;
}

struct Found {
    bool read = false;
    std::string why;  // when not read
    std::optional<melody::Melody> tune;
    std::optional<int> before;  // the channel the rule before this one took
};

// The rule the lessons had before, for comparison: the first track named
// "melody" or "мелодия" with notes, its busiest channel; else the channel
// with the most notes from F2 to E5, drums excepted, the higher on average
// on a tie.
std::optional<int> previousRule(const melody::SongNotes& song)
{
    const auto busiest = [&song](int track) -> std::optional<int> {
        std::array<long long, 16> onKeys{}, all{}, sum{};
        for (const melody::FileNote& n : song.notes) {
            if (n.channel == 9 || (track >= 0 && n.track != track))
                continue;
            ++all[static_cast<std::size_t>(n.channel)];
            sum[static_cast<std::size_t>(n.channel)] += n.key;
            if (n.key >= melody::kLowestKey && n.key <= melody::kHighestKey)
                ++onKeys[static_cast<std::size_t>(n.channel)];
        }
        std::optional<int> best;
        for (std::size_t ch = 0; ch < 16; ++ch) {
            if (all[ch] == 0)
                continue;
            if (!best) {
                best = static_cast<int>(ch);
                continue;
            }
            const auto b = static_cast<std::size_t>(*best);
            if (onKeys[ch] > onKeys[b] || (onKeys[ch] == onKeys[b] && sum[ch] * all[b] > sum[b] * all[ch]))
                best = static_cast<int>(ch);
        }
        return best;
    };
    for (std::size_t t = 0; t < song.trackNames.size(); ++t) {
        if (melody::namesMelody(song.trackNames[t])) {
            if (const auto ch = busiest(static_cast<int>(t)))
                return ch;
        }
    }
    return busiest(-1);
}

Found findTune(const std::string& path)
{
    Found f;
    const auto file = plat::readSongFile(path);
    if (!file) {
        f.why = file.error().text() + " (" + file.error().detail + ")";
        return f;
    }
    const auto plan = plat::scanSong(file.value());
    if (!plan) {
        f.why = plan.error().text() + " (" + plan.error().detail + ")";
        return f;
    }
    f.read = true;
    const melody::SongNotes notes = melody::songNotesOf(plan.value());
    f.tune = melody::findMelody(notes);
    f.before = previousRule(notes);
    return f;
}

struct StepFigures {
    std::size_t steps = 0;
    std::size_t maxKeys = 0;
    std::size_t quick = 0;  // steps less than 120 ms after the one before
};

StepFigures figures(const melody::Melody& m)
{
    StepFigures s;
    s.steps = m.steps.size();
    for (std::size_t i = 0; i < m.steps.size(); ++i) {
        s.maxKeys = std::max(s.maxKeys, m.steps[i].keys.size());
        if (i > 0 && m.steps[i].atUs - m.steps[i - 1].atUs < 120'000)
            ++s.quick;
    }
    return s;
}

std::string channelList(const std::vector<int>& channels)
{
    if (channels.empty())
        return "none";
    std::string s;
    for (int ch : channels)
        s += (s.empty() ? "" : ",") + std::to_string(ch);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REFERENCE ROOT [FILE...]\n", argv[0]);
        return 2;
    }
    const std::vector<Reference> reference = readReference(argv[1]);
    const std::string root = argv[2];

    std::printf("%-70s %-8s %-6s %s\n", "file", "expected", "found", "steps / most keys / under 120 ms");
    int right = 0, judged = 0, missing = 0, rightBefore = 0;
    for (const Reference& r : reference) {
        const std::string path = root + "/" + r.package + "/" + r.path;
        const Found f = findTune(path);
        if (!f.read) {
            ++missing;
            std::printf("%-70s %-8s not read: %s\n", (r.package + "/" + r.path).c_str(), channelList(r.channels).c_str(),
                        f.why.c_str());
            continue;
        }
        ++judged;
        std::string found = "none";
        bool ok = r.channels.empty() && !f.tune;
        std::string stepText;
        if (f.tune) {
            const int ch = f.tune->part.channel + 1;
            found = std::to_string(ch);
            ok = std::find(r.channels.begin(), r.channels.end(), ch) != r.channels.end();
            const StepFigures s = figures(*f.tune);
            stepText = std::to_string(s.steps) + " / " + std::to_string(s.maxKeys) + " / " + std::to_string(s.quick);
        }
        right += ok ? 1 : 0;
        rightBefore += (r.channels.empty() && !f.before)
                               || (f.before
                                   && std::find(r.channels.begin(), r.channels.end(), *f.before + 1) != r.channels.end())
                           ? 1
                           : 0;
        std::printf("%-70s %-8s %-6s %s%s\n", (r.package + "/" + r.path).c_str(), channelList(r.channels).c_str(),
                    found.c_str(), stepText.c_str(), ok ? "" : "   <-- differs");
    }

    // Every file fetched, with or without a reference: what a child gets.
    std::size_t files = 0, refused = 0, withTune = 0, mostKeys = 0, overThree = 0, manyQuick = 0;
    for (int i = 3; i < argc; ++i) {
        const Found f = findTune(argv[i]);
        if (!f.read) {
            ++refused;
            continue;
        }
        ++files;
        if (!f.tune)
            continue;
        ++withTune;
        const StepFigures s = figures(*f.tune);
        mostKeys = std::max(mostKeys, s.maxKeys);
        for (const melody::Step& step : f.tune->steps)
            overThree += step.keys.size() > 3 ? 1 : 0;
        if (s.steps > 0 && s.quick * 4 > s.steps)
            ++manyQuick;
    }

    std::printf("\nRESULT tune_right=%d judged=%d agreement_percent=%.1f not_read=%d\n", right, judged,
                judged ? 100.0 * right / judged : 0.0, missing);
    std::printf("RESULT previous_rule_right=%d previous_rule_percent=%.1f\n", rightBefore,
                judged ? 100.0 * rightBefore / judged : 0.0);
    std::printf("RESULT files=%zu refused=%zu with_tune=%zu most_keys_in_a_step=%zu steps_over_3_keys=%zu "
                "files_quarter_steps_under_120ms=%zu\n",
                files, refused, withTune, mostKeys, overThree, manyQuick);
    return 0;
}
