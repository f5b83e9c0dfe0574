#include "platform/media/songscan.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace plat {
namespace {

// The player counts ticks in an int; keep every song far from overflowing it.
constexpr std::int64_t kMaxTick = 0x0FFFFFFF;

struct Failure {
    std::string why;
};

// Where an event sits in the order the player sends events: by tick, then
// by track (it walks tracks in order each time), then within the track.
struct Position {
    std::int64_t tick = 0;
    unsigned track = 0;
    std::size_t index = 0;
    auto key() const { return std::tie(tick, track, index); }
    bool operator<(const Position& o) const { return key() < o.key(); }
};

struct ProgramEvent {
    Position at;
    enum class Kind { BankMsb, BankLsb, Program } kind;
    int value;
};

class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::string_view what) : bytes_(bytes), what_(what) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    std::uint8_t byte()
    {
        if (atEnd())
            throw Failure{std::string(what_) + " ends in the middle of an event"};
        return bytes_[pos_++];
    }
    std::uint8_t dataByte()
    {
        const std::uint8_t b = byte();
        if (b & 0x80)
            throw Failure{std::string(what_) + " has a status byte where data belongs"};
        return b;
    }
    // Variable-length quantity of at most four bytes, as the player reads it.
    std::uint32_t varLen()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7Fu);
            if (!(b & 0x80))
                return value;
        }
        throw Failure{std::string(what_) + " has an overlong variable-length number"};
    }
    std::span<const std::uint8_t> take(std::size_t n)
    {
        if (n > remaining())
            throw Failure{std::string(what_) + " is truncated"};
        const auto out = bytes_.subspan(pos_, n);
        pos_ += n;
        return out;
    }
    std::uint32_t be32()
    {
        const auto b = take(4);
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    }
    std::uint16_t be16()
    {
        const auto b = take(2);
        return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::string_view what_;
    std::size_t pos_ = 0;
};

class SongScanner {
public:
    void scanHeader(Reader& file)
    {
        if (file.remaining() < 14)
            throw Failure{file.atEnd() ? "the file is empty" : "the file is too short for a MIDI header"};
        const auto id = file.take(4);
        if (std::string_view(reinterpret_cast<const char*>(id.data()), 4) != "MThd")
            throw Failure{"not a standard MIDI file (no MThd header)"};
        if (file.be32() != 6)
            throw Failure{"unexpected MIDI header length"};
        const std::uint16_t format = file.be16();
        tracks_ = file.be16();
        const std::uint16_t division = file.be16();
        if (format > 2)
            throw Failure{"unknown MIDI file format"};
        if (tracks_ == 0 || tracks_ > kMaxSongTracks)
            throw Failure{"the file has no tracks or more than the player takes"};
        if (division & 0x8000)
            throw Failure{"SMPTE time division is not supported by the player"};
        if (division == 0)
            throw Failure{"zero ticks per quarter note"};
    }

    void scanChunks(Reader& file)
    {
        unsigned found = 0;
        while (found < tracks_) {
            if (file.remaining() < 8)
                throw Failure{"the file ends before its last track"};
            const auto id = file.take(4);
            const std::uint32_t length = file.be32();
            const auto body = file.take(length);
            const std::string_view name(reinterpret_cast<const char*>(id.data()), 4);
            if (name == "MTrk") {
                scanTrack(body, found);
                ++found;
            } else if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
                // The player skips chunks it does not know, but gives up at
                // one whose name is not text: that is no MIDI file.
                throw Failure{"garbage where a track chunk belongs"};
            }
        }
    }

    SongPlan plan()
    {
        SongPlan plan;
        plan.endTick = endTick_;
        for (int ch = 0; ch < kMidiChannels; ++ch) {
            ChannelSetup& setup = plan.channels[ch];
            setup.used = used_[ch];
            setup.sounds = firstNote_[ch].has_value();
            if (!setup.sounds)
                continue;
            auto& events = programs_[ch];
            std::stable_sort(events.begin(), events.end(),
                             [](const ProgramEvent& a, const ProgramEvent& b) { return a.at < b.at; });
            for (const ProgramEvent& e : events) {
                if (*firstNote_[ch] < e.at)
                    break;
                switch (e.kind) {
                case ProgramEvent::Kind::BankMsb: setup.bankMsb = e.value; break;
                case ProgramEvent::Kind::BankLsb: setup.bankLsb = e.value; break;
                case ProgramEvent::Kind::Program: setup.program = e.value; break;
                }
            }
        }
        return plan;
    }

private:
    void scanTrack(std::span<const std::uint8_t> body, unsigned track)
    {
        Reader in(body, "a track");
        std::int64_t tick = 0;
        int running = -1;  // cleared by meta and system exclusive events
        for (std::size_t index = 0; !in.atEnd(); ++index) {
            tick += in.varLen();
            if (tick > kMaxTick)
                throw Failure{"the song is absurdly long"};
            endTick_ = std::max(endTick_, tick);
            std::uint8_t status = in.byte();
            bool haveFirstData = false;
            std::uint8_t first = 0;
            if (!(status & 0x80)) {
                if (running < 0)
                    throw Failure{"data without a status byte"};
                first = status;
                haveFirstData = true;
                status = static_cast<std::uint8_t>(running);
            }
            if (status < 0xF0) {
                running = status;
                const std::uint8_t d1 = haveFirstData ? first : in.dataByte();
                const int type = status & 0xF0;
                const bool twoBytes = type != 0xC0 && type != 0xD0;
                const std::uint8_t d2 = twoBytes ? in.dataByte() : 0;
                channelEvent(status & 0x0F, type, d1, d2, Position{tick, track, index});
            } else if (status == 0xF0) {
                running = -1;
                in.take(in.varLen());
            } else if (status == 0xFF) {
                running = -1;
                if (metaEvent(in))
                    return;  // the player ignores whatever follows the end of track
            } else {
                throw Failure{"a system message the player cannot read"};
            }
        }
    }

    // True at the end of the track.
    static bool metaEvent(Reader& in)
    {
        const std::uint8_t type = in.dataByte();
        const std::uint32_t length = in.varLen();
        const auto data = in.take(length);
        // The lengths the player insists on; a wrong one makes it fail.
        const auto expect = [&](std::uint32_t wanted) {
            if (length != wanted)
                throw Failure{"a meta event of the wrong length"};
        };
        switch (type) {
        case 0x2F: expect(0); return true;
        case 0x51:
            expect(3);
            if (data[0] == 0 && data[1] == 0 && data[2] == 0)
                throw Failure{"a tempo of zero"};
            break;
        case 0x54: expect(5); break;
        case 0x58: expect(4); break;
        case 0x59: expect(2); break;
        default: break;
        }
        return false;
    }

    void channelEvent(int ch, int type, std::uint8_t d1, std::uint8_t d2, Position at)
    {
        used_[ch] = true;
        if (type == 0x90 && d2 > 0) {
            if (!firstNote_[ch] || at < *firstNote_[ch])
                firstNote_[ch] = at;
        } else if (type == 0xB0 && (d1 == 0 || d1 == 32)) {
            programs_[ch].push_back(
                {at, d1 == 0 ? ProgramEvent::Kind::BankMsb : ProgramEvent::Kind::BankLsb, d2});
        } else if (type == 0xC0) {
            programs_[ch].push_back({at, ProgramEvent::Kind::Program, d1});
        }
    }

    unsigned tracks_ = 0;
    std::int64_t endTick_ = 0;
    std::array<bool, kMidiChannels> used_{};
    std::array<std::optional<Position>, kMidiChannels> firstNote_{};
    std::array<std::vector<ProgramEvent>, kMidiChannels> programs_{};
};

}  // namespace

Result<SongPlan> scanSong(std::span<const std::uint8_t> file)
{
    // The scanner unwinds from deep inside a chunk at the first fault; that
    // stays inside this function.
    try {
        Reader in(file, "the file");
        SongScanner scanner;
        scanner.scanHeader(in);
        scanner.scanChunks(in);
        return scanner.plan();
    } catch (const Failure& f) {
        return fail(ErrorKind::BadFile, f.why);
    }
}

}  // namespace plat
