/*
 * Turns the bytes of a standard MIDI file into a SongPlan: channel messages timed in microseconds,
 * and for each channel with notes the instruments it needs. scanSong drives one SongScanner in a
 * fixed order: scanHeader sets track count and division, scanChunks collects events, tempos and
 * texts by tick, and plan() sorts and times them. Timing has to wait for the last track, since a
 * tempo change found there also applies to the tracks before it. plan() moves names out of the
 * scanner, so it is called once. Faults are thrown as Failure and leave scanSong as a BadFile
 * error. moveChannel edits a finished plan.
 */
#include "platform/songfile/songscan.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace plat {
namespace {

// In a file only: a meta event's status byte (on the wire it is a reset).
constexpr std::uint8_t kMetaEvent = 0xFF;
// Meta event types, the byte after the status. A type not listed here is skipped by its length.
constexpr std::uint8_t kMetaText = 0x01;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaInstrumentName = 0x04;
constexpr std::uint8_t kMetaLyric = 0x05;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaSmpteOffset = 0x54;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr std::uint8_t kMetaKeySignature = 0x59;

// Ticks stay below 2^28: times in microseconds never overflow, whatever the tempo.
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
    // Compares in field order: tick 96, track 0, index 7 comes before tick 96, track 1, index 0.
    // The tuple holds references, so it must not outlive the Position.
    auto key() const { return std::tie(tick, track, index); }
    bool operator<(const Position& o) const { return key() < o.key(); }
};

// Keeps its position because channels may be set up from several tracks; plan() needs it to tell
// what came before the first note.
struct ProgramEvent {
    Position at;
    enum class Kind { BankMsb, BankLsb, Program } kind;
    int value;
};

// A cursor that checks the bytes left before it touches them and throws Failure when they run
// short. It only views the bytes and the name given to it, so both must outlive it.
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
        if (b & ShortMessage::kStatusBit)
            throw Failure{std::string(what_) + " has a status byte where data belongs"};
        return b;
    }
    // Variable-length quantity of at most four bytes, as the player reads it.
    std::uint32_t varLen()
    {
        // Seven bits a byte, highest first, the top bit meaning that more follow: 0x81 0x48 gives
        // (1 << 7) | 0x48 = 200. Four bytes hold 28 bits, so the result fits.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7Fu);
            if (!(b & ShortMessage::kStatusBit))
                return value;
        }
        throw Failure{std::string(what_) + " has an overlong variable-length number"};
    }
    std::span<const std::uint8_t> take(std::size_t n)
    {
        // Compared with what is left rather than by adding to pos_, so a huge length from the file
        // cannot wrap around.
        if (n > remaining())
            throw Failure{std::string(what_) + " is truncated"};
        const auto out = bytes_.subspan(pos_, n);
        pos_ += n;
        return out;
    }
    std::uint32_t be32()
    {
        const auto b = take(4);
        // Each byte is widened before its shift; as a plain int, a high first byte would overflow
        // the sign.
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

struct TempoChange {
    Position at;
    std::uint32_t usPerQuarter = 0;
};

// Ticks to microseconds: a tempo change in any track holds for all of them
// from its tick on; 120 beats a minute until the first.
class TempoMap {
public:
    TempoMap(std::vector<TempoChange> changes, std::uint16_t division) : division_(division)
    {
        // Each segment's start time is computed from the segment before, so the changes must be in
        // order. With 480 ticks a quarter, a change to 250000 at tick 960 starts at 960 * 500000 /
        // 480 = 1000000 us, and tick 1440 then falls at 1250000 us.
        std::sort(changes.begin(), changes.end(), [](const TempoChange& a, const TempoChange& b) { return a.at < b.at; });
        Segment current;
        for (const TempoChange& c : changes) {
            const std::int64_t at = current.us(c.at.tick, division_);
            current = Segment{c.at.tick, at, c.usPerQuarter};
            segments_.push_back(current);
        }
    }

    // Ticks are below 2^28 and a quarter lasts below 2^24 microseconds, so
    // the product stays far inside 64 bits.
    std::int64_t us(std::int64_t tick) const
    {
        // Finds the last segment starting at or before the tick. Of several changes on one tick
        // the last in player order wins; before the first change the default segment applies.
        auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                      [](std::int64_t t, const Segment& s) { return t < s.tick; });
        const Segment start = after == segments_.begin() ? Segment{} : *std::prev(after);
        return start.us(tick, division_);
    }

private:
    struct Segment {
        std::int64_t tick = 0;
        std::int64_t usAtTick = 0;
        std::uint32_t usPerQuarter = 500'000;
        std::int64_t us(std::int64_t t, std::uint16_t division) const
        {
            // Multiplying first keeps the precision; the division then drops the fraction. The
            // next segment starts from this same value, so times never run backwards across a
            // tempo change.
            return usAtTick + (t - tick) * usPerQuarter / division;
        }
    };
    std::uint16_t division_;
    std::vector<Segment> segments_;
};

class SongScanner {
public:
    void scanHeader(Reader& file)
    {
        // 14 bytes: name (4), length (4) and three 16-bit fields.
        if (file.remaining() < 14)
            throw Failure{file.atEnd() ? "the file is empty" : "the file is too short for a MIDI header"};
        const auto id = file.take(4);
        if (std::string_view(reinterpret_cast<const char*>(id.data()), 4) != "MThd")
            throw Failure{"no MThd header at its start"};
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
        // TempoMap divides by this number.
        if (division == 0)
            throw Failure{"zero ticks per quarter note"};
        division_ = division;
    }

    void scanChunks(Reader& file)
    {
        unsigned found = 0;
        // Only MTrk chunks count, so skipped ones leave no gap in the track numbers. Bytes after
        // the last announced track are not looked at.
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
                // Chunks of unknown kinds are skipped, but one whose name is
                // not text means the reader lost its way: that is no MIDI file.
                throw Failure{"garbage where a track chunk belongs"};
            }
        }
    }

    SongPlan plan()
    {
        SongPlan plan;
        plan.endTick = endTick_;
        plan.events = timedEvents();
        plan.endUs = TempoMap(tempos_, division_).us(endTick_);
        plan.trackNames = std::move(trackNames_);
        plan.instrumentNames = std::move(instrumentNames_);
        // TempoMap takes its changes by value and sorts its own copy, so tempos_ can serve several
        // maps.
        const TempoMap words(tempos_, division_);
        // A file with lyric events sings those; only a karaoke file's text
        // events are its words.
        const std::vector<std::int64_t>& sung = lyricTicks_.empty() && karaoke_ ? karaokeTicks_ : lyricTicks_;
        for (const std::int64_t tick : sung)
            plan.lyricUs.push_back(words.us(tick));
        // Ticks were gathered track after track, so with words in two tracks they are not yet in
        // order.
        std::sort(plan.lyricUs.begin(), plan.lyricUs.end());
        for (int ch = 0; ch < kMidiChannels; ++ch) {
            ChannelSetup& setup = plan.channels[ch];
            setup.used = used_[ch];
            setup.sounds = firstNote_[ch].has_value();
            // A channel without notes keeps only its used mark; SongPlayer::pinSilentChannel finds
            // its instruments from the events.
            if (!setup.sounds)
                continue;
            auto& events = programs_[ch];
            // Merges the tracks' changes into the order the player sends them; they were collected
            // one track at a time.
            std::stable_sort(events.begin(), events.end(),
                             [](const ProgramEvent& a, const ProgramEvent& b) { return a.at < b.at; });
            // The bank select and program in effect as the song goes on; the
            // state at the first note is what the channel starts with.
            ProgramChoice current;
            // Stays -1 until a program change is seen, so the setup can tell "none chosen" from
            // program 0. Both prepareChannel and the list below fall back to 0.
            int program = -1;
            bool started = false;
            // Lists each instrument once, in order of first use. The order matters: SongPlayer
            // pins the front one for every channel before any of the later ones.
            const auto choose = [&setup](const ProgramChoice& choice) {
                if (std::find(setup.instruments.begin(), setup.instruments.end(), choice) == setup.instruments.end())
                    setup.instruments.push_back(choice);
            };
            const auto start = [&] {
                started = true;
                setup.bankMsb = current.bankMsb;
                setup.bankLsb = current.bankLsb;
                setup.program = program;
                choose({current.bankMsb, current.bankLsb, std::max(program, 0)});
            };
            for (const ProgramEvent& e : events) {
                // Freezes the state before applying the first change that comes after the first
                // note. With program 5 at tick 0, a note at tick 10 and program 8 at tick 480, the
                // channel starts with 5 and lists 5, then 8.
                if (!started && *firstNote_[ch] < e.at)
                    start();
                switch (e.kind) {
                case ProgramEvent::Kind::BankMsb: current.bankMsb = e.value; break;
                case ProgramEvent::Kind::BankLsb: current.bankLsb = e.value; break;
                case ProgramEvent::Kind::Program:
                    program = current.program = e.value;
                    // A program replaced before the first note is never heard, so it is not
                    // listed: 3, then 5, then a note lists only 5. After the start, a bank select
                    // adds nothing by itself but is combined with the next program change.
                    if (started)
                        choose(current);
                    break;
                }
            }
            // No change came after the first note, or there were none at all.
            if (!started)
                start();
        }
        return plan;
    }

private:
    void scanTrack(std::span<const std::uint8_t> body, unsigned track)
    {
        Reader in(body, "a track");
        // Every track gets an entry, empty if it has no name, so the lists can be indexed by track
        // number.
        trackNames_.emplace_back();
        instrumentNames_.emplace_back();
        bool named = false;
        bool instrumentNamed = false;
        std::int64_t tick = 0;
        // Meta and system exclusive events leave it as it was: files written
        // by common sequencers rely on that, and common readers accept it.
        int running = -1;
        // Counts meta and system exclusive events too, so a tempo change and a note on the same
        // tick keep their order in the track.
        for (std::size_t index = 0; !in.atEnd(); ++index) {
            const std::uint32_t delta = in.varLen();
            tick += delta;
            if (tick > kMaxTick)
                throw Failure{"the song is absurdly long"};
            // The end of track event's own delta counts as well, so silence written after the last
            // note is part of the song; the longest track decides.
            endTick_ = std::max(endTick_, tick);
            std::uint8_t status = in.byte();
            bool haveFirstData = false;
            std::uint8_t first = 0;
            // Running status: a first byte without the top bit is already data, and the last
            // channel status applies again. After 90 3C 40, the bytes 3E 40 start key 0x3E with
            // velocity 0x40.
            if (!(status & ShortMessage::kStatusBit)) {
                if (running < 0)
                    throw Failure{"data without a status byte"};
                first = status;
                haveFirstData = true;
                status = static_cast<std::uint8_t>(running);
            }
            if (status < ShortMessage::kSystemExclusive) {
                running = status;
                const std::uint8_t d1 = haveFirstData ? first : in.dataByte();
                const int type = status & 0xF0;
                // For a message with a single data byte nothing more may be read, or the next
                // event's delta would be swallowed; the second value is then 0.
                const std::uint8_t d2 = ShortMessage::dataLength(status) == 2 ? in.dataByte() : 0;
                const Position at{tick, track, index};
                channelEvent(status & 0x0F, type, d1, d2, at);
                events_.push_back({at, ShortMessage{status, d1, d2}});
            } else if (status == ShortMessage::kSystemExclusive) {
                // Skipped by its length and not added to the plan, though its delta has moved the
                // tick on.
                in.take(in.varLen());
            } else if (status == kMetaEvent) {
                const std::uint8_t type = in.dataByte();
                const std::uint32_t length = in.varLen();
                const auto data = in.take(length);
                // Comes before the branches below because it checks the lengths: the tempo branch
                // reads data[0] to data[2] relying on exactly three bytes. For example, 07 A1 20
                // is 500000 us a quarter.
                if (metaEvent(type, data))
                    return;  // whatever follows the end of the track is not played
                if (type == kMetaTempo)
                    tempos_.push_back({Position{tick, track, index}, (std::uint32_t{data[0]} << 16) | (data[1] << 8) | data[2]});
                else if (type == kMetaTrackName && !named) {
                    // Only the first name in a track counts, even if it is empty.
                    named = true;
                    trackNames_.back().assign(data.begin(), data.end());
                } else if (type == kMetaInstrumentName && !instrumentNamed) {
                    instrumentNamed = true;
                    instrumentNames_.back().assign(data.begin(), data.end());
                } else if (type == kMetaLyric) {
                    lyricTicks_.push_back(tick);
                } else if (type == kMetaText && !data.empty()) {
                    // Texts starting with '@' are tags, not words, and "@K" marks the whole file
                    // as karaoke. The tag may stand in a later track than the words, so texts are
                    // collected regardless and plan() decides.
                    if (data[0] == '@')
                        karaoke_ = karaoke_ || (data.size() > 1 && data[1] == 'K');
                    else
                        karaokeTicks_.push_back(tick);
                }
            } else {
                throw Failure{"a system message the player cannot read"};
            }
        }
    }

    std::vector<SongEvent> timedEvents()
    {
        // Song::play stops at the first event that is not yet due, so the list must rise in time.
        // No two events share a position, so an unstable sort gives one fixed order.
        std::sort(events_.begin(), events_.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
        const TempoMap tempo(tempos_, division_);
        std::vector<SongEvent> out;
        out.reserve(events_.size());
        for (const Timed& e : events_)
            out.push_back({tempo.us(e.at.tick), e.at.tick, static_cast<std::uint16_t>(e.at.track), e.message});
        return out;
    }

    // True at the end of the track.
    static bool metaEvent(std::uint8_t type, std::span<const std::uint8_t> data)
    {
        // A tempo of another length cannot be read; for the others a wrong
        // length is as sure a sign of a damaged file.
        const auto expect = [&](std::size_t wanted) {
            // Throws on a mismatch, so the code after it can index the data freely.
            if (data.size() != wanted)
                throw Failure{"a meta event of the wrong length"};
        };
        switch (type) {
        case kMetaEndOfTrack: expect(0); return true;
        case kMetaTempo:
            expect(3);
            if (data[0] == 0 && data[1] == 0 && data[2] == 0)
                throw Failure{"a tempo of zero"};
            break;
        case kMetaSmpteOffset: expect(5); break;
        case kMetaTimeSignature: expect(4); break;
        case kMetaKeySignature: expect(2); break;
        default: break;
        }
        return false;
    }

    // Notes what the channel does while its track is read; plan() works out the instruments once
    // all tracks are in.
    void channelEvent(int ch, int type, std::uint8_t d1, std::uint8_t d2, Position at)
    {
        used_[ch] = true;
        // A note-on with velocity 0 ends a note, so it does not make the channel sound.
        if (type == ShortMessage::kNoteOn && d2 > 0) {
            // A later track may hold an earlier note: one at tick 0 in track 3 replaces one at
            // tick 480 in track 1.
            if (!firstNote_[ch] || at < *firstNote_[ch])
                firstNote_[ch] = at;
        } else if (type == ShortMessage::kControlChange
                   && (d1 == ShortMessage::kBankSelect || d1 == ShortMessage::kBankSelectFine)) {
            programs_[ch].push_back(
                {at, d1 == ShortMessage::kBankSelect ? ProgramEvent::Kind::BankMsb : ProgramEvent::Kind::BankLsb, d2});
        } else if (type == ShortMessage::kProgramChange) {
            programs_[ch].push_back({at, ProgramEvent::Kind::Program, d1});
        }
    }

    unsigned tracks_ = 0;
    std::int64_t endTick_ = 0;
    std::array<bool, kMidiChannels> used_{};
    // Empty for a channel that starts no note.
    std::array<std::optional<Position>, kMidiChannels> firstNote_{};
    std::array<std::vector<ProgramEvent>, kMidiChannels> programs_{};
    // Set by scanHeader, which refuses 0.
    std::uint16_t division_ = 1;
    struct Timed {
        Position at;
        ShortMessage message;
    };
    std::vector<Timed> events_;
    std::vector<TempoChange> tempos_;
    std::vector<std::string> trackNames_;
    std::vector<std::string> instrumentNames_;
    std::vector<std::int64_t> lyricTicks_;
    // Filled for any file with text events, but used only if karaoke_ is set and there are no
    // lyric events.
    std::vector<std::int64_t> karaokeTicks_;
    bool karaoke_ = false;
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

// Returns the channel the part is on afterwards: `from` itself if the song does not use it, or
// nothing if no channel is free, and then the plan is unchanged. `from` must be a real channel, as
// it indexes the plan unchecked.
std::optional<int> moveChannel(SongPlan& plan, int from)
{
    if (!plan.channels[from].used)
        return from;
    int to = 0;
    // Takes the lowest unused channel, passing over the drum channel, where the part would play on
    // the drum bank. With 0 and 1 in use, channel 0 moves to 2.
    while (to < kMidiChannels && (to == kDrumChannel || plan.channels[to].used))
        ++to;
    if (to == kMidiChannels)
        return std::nullopt;
    plan.channels[to] = std::move(plan.channels[from]);
    // A moved-from setup may still read as used; resetting it keeps the player from preparing or
    // resetting the channel now left free.
    plan.channels[from] = ChannelSetup{};
    for (SongEvent& e : plan.events) {
        // The low four bits of the status hold the channel, so 0x90 moved to channel 2 becomes
        // 0x92. Times and order stay as they are.
        if (e.message.channel() == from)
            e.message.status = static_cast<std::uint8_t>((e.message.status & 0xF0) | to);
    }
    return to;
}

}  // namespace plat
