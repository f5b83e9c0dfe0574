#include "tools/songgen/songparser.h"

#include "tools/songgen/instruments.h"
#include "tools/songgen/pitch.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace songgen {

namespace {

constexpr int kHighestChannel = 8;  // 9 is General MIDI drums, the rest belong to the live keyboard

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        const std::size_t begin = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > begin)
            out.push_back(s.substr(begin, i - begin));
    }
    return out;
}

std::optional<int> toInt(std::string_view s)
{
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::string quarters(std::uint32_t ticks)
{
    std::ostringstream out;
    out << static_cast<double>(ticks) / kTicksPerQuarter << (ticks == kTicksPerQuarter ? " quarter" : " quarters");
    return out.str();
}

// Where one voice has got to while its note lines are read.
struct Cursor {
    std::uint32_t position = 0;
    std::uint32_t barStart = 0;
    int barsClosed = 0;
    std::optional<std::uint32_t> lastDuration;
    std::vector<std::size_t> tiedNotes;  // indices in Voice::notes still waiting for their continuation
    std::vector<int> tiedKeys;
    int lastLine = 0;
    int declaredLine = 0;
    int shortBarLine = 0;  // a bar shortened by the pickup, allowed only as the last one
    int shortBarNumber = 0;
};

class Parser {
public:
    explicit Parser(std::string fileName) : file_(std::move(fileName)) {}

    Song run(std::string_view text)
    {
        int lineNumber = 0;
        std::size_t begin = 0;
        while (begin <= text.size()) {
            auto end = text.find('\n', begin);
            if (end == std::string_view::npos)
                end = text.size();
            ++lineNumber;
            line_ = lineNumber;
            readLine(text.substr(begin, end - begin));
            begin = end + 1;
        }
        finish();
        return std::move(song_);
    }

private:
    [[noreturn]] void fail(const std::string& message) const { throw SongError(file_, line_, message); }

    void readLine(std::string_view line)
    {
        if (const auto comment = line.find("//"); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = trimmed(line);
        if (line.empty())
            return;
        if (line.starts_with("voice ") || line.starts_with("voice\t")) {
            declareVoice(words(line.substr(6)));
            return;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            fail("expected 'key: value', 'voice NAME ...' or 'VOICE: notes', got '" + std::string(line) + "'");
        const auto key = trimmed(line.substr(0, colon));
        const auto value = trimmed(line.substr(colon + 1));
        if (key == "title")
            song_.title = std::string(value);
        else if (key == "tempo")
            song_.tempoAt[0] = parseTempo(value);
        else if (key == "time")
            parseTime(value);
        else if (key == "pickup")
            parsePickup(value);
        else
            readNotes(key, value);
    }

    int parseTempo(std::string_view value) const
    {
        const auto bpm = toInt(value);
        if (!bpm || *bpm < 20 || *bpm > 400)
            fail("tempo must be 20..400 quarter notes a minute, got '" + std::string(value) + "'");
        return *bpm;
    }

    void parseTime(std::string_view value)
    {
        requireNoNotesYet("time");
        const auto slash = value.find('/');
        const auto beats = toInt(value.substr(0, slash));
        const auto unit = slash == std::string_view::npos ? std::nullopt : toInt(value.substr(slash + 1));
        const bool unitOk = unit && (*unit == 1 || *unit == 2 || *unit == 4 || *unit == 8 || *unit == 16);
        if (!beats || *beats < 1 || *beats > 16 || !unitOk)
            fail("time signature must look like 3/4 or 6/8, got '" + std::string(value) + "'");
        song_.beatsPerBar = *beats;
        song_.beatUnit = *unit;
        timeGiven_ = true;
    }

    void parsePickup(std::string_view value)
    {
        requireNoNotesYet("pickup");
        std::uint32_t total = 0;
        for (const auto word : words(value)) {
            const auto ticks = parseDuration(word);
            if (!ticks)
                fail("unknown duration '" + std::string(word) + "' in pickup");
            total += *ticks;
        }
        pickup_ = total;
    }

    void requireNoNotesYet(const char* what) const
    {
        if (notesStarted_)
            fail(std::string(what) + " must be given before the first notes");
    }

    std::uint32_t barTicks() const
    {
        return static_cast<std::uint32_t>(song_.beatsPerBar) * kTicksPerQuarter * 4 / static_cast<std::uint32_t>(song_.beatUnit);
    }

    void declareVoice(const std::vector<std::string_view>& parts)
    {
        if (parts.empty())
            fail("voice needs a name");
        Voice voice;
        voice.name = std::string(parts[0]);
        if (voice.name == "title" || voice.name == "tempo" || voice.name == "time" || voice.name == "pickup")
            fail("'" + voice.name + "' is a header key and cannot name a voice");
        if (findVoice(voice.name))
            fail("voice '" + voice.name + "' is declared twice");
        bool haveChannel = false;
        bool haveInstrument = false;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const auto eq = parts[i].find('=');
            if (eq == std::string_view::npos)
                fail("voice settings look like channel=0, got '" + std::string(parts[i]) + "'");
            const auto key = parts[i].substr(0, eq);
            const auto value = parts[i].substr(eq + 1);
            if (key == "channel") {
                const auto channel = toInt(value);
                if (!channel || *channel < 0 || *channel > kHighestChannel)
                    fail("channel must be 0.." + std::to_string(kHighestChannel) + ", got '" + std::string(value) + "'");
                voice.channel = *channel;
                haveChannel = true;
            } else if (key == "instrument") {
                const auto program = programForInstrument(value);
                if (!program)
                    fail("unknown instrument '" + std::string(value) + "'");
                voice.program = *program;
                haveInstrument = true;
            } else if (key == "velocity") {
                const auto velocity = toInt(value);
                if (!velocity || *velocity < 1 || *velocity > 127)
                    fail("velocity must be 1..127, got '" + std::string(value) + "'");
                voice.velocity = *velocity;
            } else {
                fail("unknown voice setting '" + std::string(key) + "'");
            }
        }
        if (!haveChannel || !haveInstrument)
            fail("voice '" + voice.name + "' needs channel= and instrument=");
        for (const auto& other : song_.voices) {
            if (other.channel == voice.channel && other.program != voice.program)
                fail("channel " + std::to_string(voice.channel) + " already plays " +
                     std::string(instrumentName(other.program)) + " for voice '" + other.name + "'");
        }
        song_.voices.push_back(std::move(voice));
        Cursor cursor;
        cursor.declaredLine = line_;
        cursors_.push_back(cursor);
    }

    std::optional<std::size_t> findVoice(std::string_view name) const
    {
        for (std::size_t i = 0; i < song_.voices.size(); ++i) {
            if (song_.voices[i].name == name)
                return i;
        }
        return std::nullopt;
    }

    void readNotes(std::string_view voiceName, std::string_view value)
    {
        const auto index = findVoice(voiceName);
        if (!index)
            fail("unknown header key or voice '" + std::string(voiceName) + "'");
        if (!timeGiven_)
            fail("time: must be given before the first notes");
        notesStarted_ = true;
        Voice& voice = song_.voices[*index];
        Cursor& cursor = cursors_[*index];
        cursor.lastLine = line_;
        const auto tokens = words(value);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const auto token = tokens[i];
            if (token == "|") {
                closeBar(voice, cursor);
            } else if (token.starts_with("tempo=")) {
                addTempo(cursor.position, parseTempo(token.substr(6)));
            } else if (token.starts_with("[")) {
                std::string chord(token.substr(1));
                while (chord.find(']') == std::string::npos) {
                    if (++i == tokens.size())
                        fail("chord '[' without a closing ']'");
                    chord += ' ';
                    chord += tokens[i];
                }
                const auto close = chord.find(']');
                std::vector<int> keys;
                for (const auto name : words(std::string_view(chord).substr(0, close)))
                    keys.push_back(noteKey(name));
                if (keys.empty())
                    fail("empty chord");
                addEvent(voice, cursor, keys, std::string_view(chord).substr(close + 1));
            } else {
                const auto slash = std::min(token.find('/'), token.find('~'));
                const auto name = token.substr(0, slash);
                const auto rest = slash == std::string_view::npos ? std::string_view{} : token.substr(slash);
                std::vector<int> keys;
                if (name != "r")
                    keys.push_back(noteKey(name));
                addEvent(voice, cursor, keys, rest);
            }
        }
    }

    int noteKey(std::string_view name) const
    {
        const auto key = parseNoteName(name);
        if (!key)
            fail("bad note name '" + std::string(name) + "' (expected e.g. C4, F#3, Bb5 or r for a rest)");
        return *key;
    }

    // suffix is what follows the pitch: an optional "/duration", then an optional "~" tie.
    void addEvent(Voice& voice, Cursor& cursor, std::vector<int> keys, std::string_view suffix)
    {
        if (cursor.shortBarLine != 0) {
            line_ = cursor.shortBarLine;
            fail("bar " + std::to_string(cursor.shortBarNumber) + " of voice '" + voice.name + "' is " +
                 quarters(barTicks() - pickup_) + " long; only the last bar may be shortened by the pickup");
        }
        const bool tie = suffix.ends_with("~");
        if (tie)
            suffix.remove_suffix(1);
        std::uint32_t length = 0;
        if (suffix.starts_with("/")) {
            const auto ticks = parseDuration(suffix.substr(1));
            if (!ticks)
                fail("unknown duration '" + std::string(suffix.substr(1)) + "' (expected w h q e s t, dots, 3 for triplets)");
            length = *ticks;
            cursor.lastDuration = length;
        } else if (!suffix.empty()) {
            fail("expected '/duration' after the note, got '" + std::string(suffix) + "'");
        } else if (cursor.lastDuration) {
            length = *cursor.lastDuration;
        } else {
            fail("the first note of voice '" + voice.name + "' needs a duration, e.g. C4/q");
        }
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
            fail("a chord names the same note twice");
        if (tie && keys.empty())
            fail("a rest cannot be tied");

        if (!cursor.tiedNotes.empty()) {
            if (keys != cursor.tiedKeys)
                fail("a tie must continue with the same note");
            for (const auto n : cursor.tiedNotes)
                voice.notes[n].length += length;
            if (!tie)
                cursor.tiedNotes.clear();
        } else {
            for (const int key : keys) {
                if (tie)
                    cursor.tiedNotes.push_back(voice.notes.size());
                voice.notes.push_back(Note{cursor.position, length, key});
            }
            cursor.tiedKeys = keys;
        }
        cursor.position += length;
    }

    void closeBar(const Voice& voice, Cursor& cursor)
    {
        const std::uint32_t length = cursor.position - cursor.barStart;
        const bool pickupBar = cursor.barsClosed == 0 && pickup_ > 0;
        const std::uint32_t wanted = pickupBar ? pickup_ : barTicks();
        // Counted as musicians do: the pickup is bar 0.
        const int number = cursor.barsClosed + (pickup_ > 0 ? 0 : 1);
        if (!pickupBar && pickup_ > 0 && length == barTicks() - pickup_) {
            cursor.shortBarLine = line_;
            cursor.shortBarNumber = number;
        } else if (length != wanted) {
            fail((pickupBar ? std::string("the pickup") : "bar " + std::to_string(number)) + " of voice '" + voice.name + "' is " +
                 quarters(length) + " long, " + (pickupBar ? std::string("the pickup") : "a bar of " + timeText()) + " needs " +
                 quarters(wanted));
        }
        cursor.barStart = cursor.position;
        ++cursor.barsClosed;
    }

    std::string timeText() const { return std::to_string(song_.beatsPerBar) + "/" + std::to_string(song_.beatUnit); }

    void addTempo(std::uint32_t tick, int bpm)
    {
        const auto [it, inserted] = inlineTempos_.emplace(tick, bpm);
        if (!inserted && it->second != bpm)
            fail("two voices ask for different tempos at the same moment");
    }

    void finish()
    {
        line_ = 1;  // a missing header line is reported where the header starts
        if (song_.title.empty())
            fail("the file has no title:");
        if (!song_.tempoAt.contains(0))
            fail("the file has no tempo:");
        if (song_.voices.empty())
            fail("the file declares no voice");
        for (const auto& [tick, bpm] : inlineTempos_)
            song_.tempoAt[tick] = bpm;

        for (std::size_t i = 0; i < song_.voices.size(); ++i) {
            const Voice& voice = song_.voices[i];
            Cursor& cursor = cursors_[i];
            line_ = cursor.lastLine ? cursor.lastLine : cursor.declaredLine;
            if (voice.notes.empty())
                fail("voice '" + voice.name + "' has no notes");
            if (!cursor.tiedNotes.empty())
                fail("voice '" + voice.name + "' ends in the middle of a tie");
            const std::uint32_t last = cursor.position - cursor.barStart;
            const bool shortenedByPickup = pickup_ > 0 && last == barTicks() - pickup_;
            if (last != 0 && last != barTicks() && !shortenedByPickup) {
                fail("the last bar of voice '" + voice.name + "' is " + quarters(last) + " long, a bar of " + timeText() +
                     " needs " + quarters(barTicks()));
            }
            if (i > 0 && cursor.position != cursors_[0].position) {
                fail("voice '" + voice.name + "' lasts " + quarters(cursor.position) + " but voice '" + song_.voices[0].name +
                     "' lasts " + quarters(cursors_[0].position));
            }
        }
        for (const auto& [tick, bpm] : song_.tempoAt) {
            if (tick >= cursors_[0].position) {
                line_ = cursors_[0].lastLine;
                fail("a tempo change after the last note");
            }
        }
        song_.lengthTicks = cursors_[0].position;
    }

    std::string file_;
    int line_ = 0;
    Song song_;
    std::vector<Cursor> cursors_;
    std::map<std::uint32_t, int> inlineTempos_;
    std::uint32_t pickup_ = 0;
    bool timeGiven_ = false;
    bool notesStarted_ = false;
};

}  // namespace

Song parseSong(std::string_view text, const std::string& fileName)
{
    return Parser(fileName).run(text);
}

Song readSongFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SongError(path, 0, "cannot open the file");
    std::ostringstream contents;
    contents << in.rdbuf();
    return parseSong(contents.str(), path);
}

}  // namespace songgen
