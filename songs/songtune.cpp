#include "songs/songtune.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

namespace songs {
namespace {

constexpr std::uint32_t kDefaultTempoUs = 500'000;  // a quarter note at 120 beats a minute
// A song longer than this many ticks is no song (the player refuses it too);
// it also keeps ticks times tempos far from overflowing.
constexpr std::int64_t kMaxTick = 0x0FFFFFFF;

struct Cursor {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= bytes.size(); }
    std::optional<std::uint8_t> byte()
    {
        if (atEnd())
            return std::nullopt;
        return bytes[pos++];
    }
    std::optional<std::uint32_t> varLen()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = byte();
            if (!b)
                return std::nullopt;
            value = (value << 7) | (*b & 0x7Fu);
            if (!(*b & 0x80))
                return value;
        }
        return std::nullopt;
    }
    bool skip(std::size_t n)
    {
        if (n > bytes.size() - pos)
            return false;
        pos += n;
        return true;
    }
};

std::uint32_t be(std::span<const std::uint8_t> b)
{
    std::uint32_t v = 0;
    for (std::uint8_t x : b)
        v = (v << 8) | x;
    return v;
}

struct TickNote {
    int track = 0;
    int channel = 0;
    int key = 0;
    std::int64_t on = 0;
    std::int64_t off = -1;
};

// Bank and program changes of a channel, in the order they come.
struct ProgramChange {
    std::int64_t tick = 0;
    int track = 0;
    std::size_t index = 0;
    int controller = -1;  // 0 or 32 for a bank select, -1 for the program
    int value = 0;
};

struct Parsed {
    int division = 0;
    std::vector<std::string> trackNames;
    std::vector<TickNote> notes;
    std::map<std::int64_t, std::uint32_t> tempos;  // tick to microseconds per quarter
    std::array<std::vector<ProgramChange>, 16> programs;
};

bool readTrack(std::span<const std::uint8_t> body, int track, Parsed& out)
{
    Cursor in{body};
    std::int64_t tick = 0;
    int running = -1;
    std::string name;
    bool named = false;
    // Notes sounding by channel and key: a note on again before its off
    // ends the earlier one, as a synthesizer would.
    std::map<std::pair<int, int>, std::size_t> open;
    const auto endNote = [&](int channel, int key) {
        const auto it = open.find({channel, key});
        if (it != open.end()) {
            out.notes[it->second].off = tick;
            open.erase(it);
        }
    };
    for (std::size_t index = 0; !in.atEnd(); ++index) {
        const auto delta = in.varLen();
        auto status = in.byte();
        if (!delta || !status)
            return false;
        tick += *delta;
        if (tick > kMaxTick)
            return false;
        std::optional<std::uint8_t> first;
        if (!(*status & 0x80)) {
            if (running < 0)
                return false;
            first = status;
            status = static_cast<std::uint8_t>(running);
        }
        if (*status < 0xF0) {
            running = *status;
            const int type = *status & 0xF0;
            const int channel = *status & 0x0F;
            const auto d1 = first ? first : in.byte();
            const bool twoBytes = type != 0xC0 && type != 0xD0;
            const auto d2 = twoBytes ? in.byte() : std::optional<std::uint8_t>(0);
            if (!d1 || !d2 || (*d1 & 0x80) || (*d2 & 0x80))
                return false;
            if (type == 0x90 && *d2 > 0) {
                endNote(channel, *d1);
                open[{channel, *d1}] = out.notes.size();
                out.notes.push_back({track, channel, *d1, tick});
            } else if (type == 0x80 || type == 0x90) {
                endNote(channel, *d1);
            } else if (type == 0xB0 && (*d1 == 0 || *d1 == 32)) {
                out.programs[static_cast<std::size_t>(channel)].push_back({tick, track, index, *d1, *d2});
            } else if (type == 0xC0) {
                out.programs[static_cast<std::size_t>(channel)].push_back({tick, track, index, -1, *d1});
            }
        } else if (*status == 0xF0 || *status == 0xF7) {
            const auto length = in.varLen();
            if (!length || !in.skip(*length))
                return false;
        } else if (*status == 0xFF) {
            const auto type = in.byte();
            const auto length = in.varLen();
            if (!type || !length || *length > body.size() - in.pos)
                return false;
            const auto data = body.subspan(in.pos, *length);
            in.skip(*length);
            if (*type == 0x2F)
                break;
            if (*type == 0x03 && !named) {
                name.assign(data.begin(), data.end());
                named = true;
            } else if (*type == 0x51 && *length == 3 && be(data) > 0) {
                out.tempos[tick] = be(data);
            }
        } else {
            return false;
        }
    }
    for (const auto& [where, at] : open)
        out.notes[at].off = tick;
    out.trackNames.push_back(std::move(name));
    return true;
}

std::optional<Parsed> parse(std::span<const std::uint8_t> file)
{
    Cursor in{file};
    if (file.size() < 14 || std::string_view(reinterpret_cast<const char*>(file.data()), 4) != "MThd")
        return std::nullopt;
    const std::uint32_t headerLength = be(file.subspan(4, 4));
    const std::uint32_t tracks = be(file.subspan(10, 2));
    Parsed out;
    out.division = static_cast<int>(be(file.subspan(12, 2)));
    // Time in frames of SMPTE, or no ticks at all: nothing to time notes by.
    if (headerLength < 6 || out.division == 0 || (out.division & 0x8000))
        return std::nullopt;
    in.pos = 8;
    if (!in.skip(headerLength))
        return std::nullopt;
    for (std::uint32_t found = 0; found < tracks;) {
        if (file.size() - in.pos < 8)
            break;
        const auto id = file.subspan(in.pos, 4);
        const std::uint32_t length = be(file.subspan(in.pos + 4, 4));
        in.pos += 8;
        const std::size_t available = std::min<std::size_t>(length, file.size() - in.pos);
        if (std::string_view(reinterpret_cast<const char*>(id.data()), 4) == "MTrk") {
            if (!readTrack(file.subspan(in.pos, available), static_cast<int>(found), out))
                return std::nullopt;
            ++found;
        }
        in.pos += available;
    }
    return out;
}

// Ticks to microseconds through the file's tempo changes.
class Clock {
public:
    explicit Clock(const Parsed& p) : division_(p.division)
    {
        std::int64_t tick = 0;
        std::int64_t us = 0;
        std::uint32_t tempo = kDefaultTempoUs;
        for (const auto& [at, change] : p.tempos) {
            us += (at - tick) * tempo / division_;
            tick = at;
            tempo = change;
            marks_.push_back({tick, us, tempo});
        }
    }
    std::int64_t us(std::int64_t tick) const
    {
        Mark m{0, 0, kDefaultTempoUs};
        for (const Mark& mark : marks_) {
            if (mark.tick > tick)
                break;
            m = mark;
        }
        return m.us + (tick - m.tick) * m.tempo / division_;
    }

private:
    struct Mark {
        std::int64_t tick;
        std::int64_t us;
        std::uint32_t tempo;
    };
    std::int64_t division_;
    std::vector<Mark> marks_;
};

melody::SongNotes notesOf(const Parsed& p)
{
    const Clock clock(p);
    melody::SongNotes song;
    song.trackNames = p.trackNames;
    for (const TickNote& n : p.notes)
        song.notes.push_back({n.track, n.channel, n.key, clock.us(n.on), clock.us(std::max(n.off, n.on))});
    return song;
}

}  // namespace

std::optional<melody::SongNotes> readSongNotes(std::span<const std::uint8_t> file)
{
    const auto parsed = parse(file);
    if (!parsed)
        return std::nullopt;
    return notesOf(*parsed);
}

std::optional<Tune> readTune(std::span<const std::uint8_t> file)
{
    const auto parsed = parse(file);
    if (!parsed)
        return std::nullopt;
    const melody::SongNotes notes = notesOf(*parsed);
    auto found = melody::findMelody(notes);
    if (!found || found->steps.empty())
        return std::nullopt;
    Tune tune;
    tune.part = found->part;
    tune.steps = std::move(found->steps);
    // The instrument in effect at the tune's first note: the changes of its
    // channel up to that note, in the order a player sends them.
    const auto first = std::ranges::min_element(parsed->notes, {}, [&](const TickNote& n) {
        const bool ours = tune.part.contains({n.track, n.channel, n.key, 0, 0});
        return std::make_tuple(!ours, n.on);
    });
    auto changes = parsed->programs[static_cast<std::size_t>(tune.part.channel)];
    std::ranges::stable_sort(changes, {}, [](const ProgramChange& c) { return std::tie(c.tick, c.track, c.index); });
    for (const ProgramChange& c : changes) {
        if (c.tick > first->on)
            break;
        if (c.controller < 0)
            tune.program = c.value;
        else if (c.controller == 0)
            tune.bankMsb = c.value;
    }
    return tune;
}

}  // namespace songs
