#include "tools/songgen/smfwriter.h"

#include "tools/songgen/pitch.h"
#include "tools/songgen/vlq.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <fstream>
#include <tuple>

namespace songgen {

namespace {

struct Event {
    std::uint32_t tick = 0;
    int order = 0;  // at one tick: names and programs, then note-offs, then note-ons
    std::vector<std::uint8_t> bytes;
};

class TrackBuilder {
public:
    void add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes)
    {
        events_.push_back(Event{tick, order, std::move(bytes)});
    }

    void addMeta(std::uint32_t tick, std::uint8_t type, const std::vector<std::uint8_t>& data)
    {
        std::vector<std::uint8_t> bytes{0xFF, type};
        const auto length = encodeVlq(static_cast<std::uint32_t>(data.size()));
        bytes.insert(bytes.end(), length.begin(), length.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
        add(tick, 0, std::move(bytes));
    }

    // The chunk: "MTrk", its length, delta-timed events, end of track at endTick.
    std::vector<std::uint8_t> chunk(std::uint32_t endTick)
    {
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return std::tie(a.tick, a.order) < std::tie(b.tick, b.order); });
        std::vector<std::uint8_t> body;
        std::uint32_t now = 0;
        const auto put = [&](std::uint32_t tick, const std::vector<std::uint8_t>& bytes) {
            const auto delta = encodeVlq(tick - now);
            body.insert(body.end(), delta.begin(), delta.end());
            body.insert(body.end(), bytes.begin(), bytes.end());
            now = tick;
        };
        for (const auto& e : events_)
            put(e.tick, e.bytes);
        put(std::max(endTick, now), {0xFF, 0x2F, 0x00});

        std::vector<std::uint8_t> out{'M', 'T', 'r', 'k'};
        appendBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    static void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
    {
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }

private:
    std::vector<Event> events_;
};

std::vector<std::uint8_t> textBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> conductorTrack(const Song& song)
{
    TrackBuilder track;
    track.addMeta(0, 0x03, textBytes(song.title));
    const auto unitPower = static_cast<std::uint8_t>(std::countr_zero(static_cast<unsigned>(song.beatUnit)));
    const auto clocksPerBeat = static_cast<std::uint8_t>(24 * 4 / song.beatUnit);
    track.addMeta(0, 0x58, {static_cast<std::uint8_t>(song.beatsPerBar), unitPower, clocksPerBeat, 8});
    for (const auto& [tick, bpm] : song.tempoAt) {
        const auto microsPerQuarter = static_cast<std::uint32_t>(60'000'000 / bpm);
        track.addMeta(tick, 0x51,
                      {static_cast<std::uint8_t>(microsPerQuarter >> 16), static_cast<std::uint8_t>(microsPerQuarter >> 8),
                       static_cast<std::uint8_t>(microsPerQuarter)});
    }
    return track.chunk(song.lengthTicks);
}

// The piano's play-along lessons take the track whose name says "Melody"
// as the tune the child plays; here that is the first voice.
std::string trackName(const Voice& voice, bool tune)
{
    if (!tune)
        return voice.name;
    std::string lower = voice.name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "melody" ? std::string("Melody") : "Melody (" + voice.name + ")";
}

std::vector<std::uint8_t> voiceTrack(const Song& song, const Voice& voice, bool tune)
{
    TrackBuilder track;
    const auto channel = static_cast<std::uint8_t>(voice.channel);
    track.addMeta(0, 0x03, textBytes(trackName(voice, tune)));
    track.add(0, 0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(voice.program)});
    for (const auto& note : voice.notes) {
        const auto key = static_cast<std::uint8_t>(note.key);
        track.add(note.start, 2, {static_cast<std::uint8_t>(0x90 | channel), key, static_cast<std::uint8_t>(voice.velocity)});
        track.add(note.start + note.length, 1, {static_cast<std::uint8_t>(0x80 | channel), key, 64});
    }
    return track.chunk(song.lengthTicks);
}

}  // namespace

std::vector<std::uint8_t> writeSmf(const Song& song)
{
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    TrackBuilder::appendBigEndian(out, static_cast<std::uint32_t>(song.voices.size() + 1), 2);
    TrackBuilder::appendBigEndian(out, kTicksPerQuarter, 2);
    const auto conductor = conductorTrack(song);
    out.insert(out.end(), conductor.begin(), conductor.end());
    for (const auto& voice : song.voices) {
        const auto track = voiceTrack(song, voice, &voice == &song.voices.front());
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

bool writeSmfFile(const Song& song, const std::string& path, std::string* error)
{
    const auto bytes = writeSmf(song);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace songgen
