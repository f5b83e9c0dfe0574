#include "tests/songs/smfreader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace smf {

namespace {

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t pos, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[pos + static_cast<std::size_t>(i)];
    return value;
}

bool readTrack(std::span<const std::uint8_t> body, Track* track, std::string* error)
{
    std::size_t pos = 0;
    std::uint32_t tick = 0;
    std::uint8_t runningStatus = 0;
    bool ended = false;
    while (pos < body.size()) {
        if (ended) {
            *error = "events after the end of track";
            return false;
        }
        const auto delta = decodeVlq(body, &pos);
        if (!delta || pos >= body.size()) {
            *error = "truncated delta time";
            return false;
        }
        tick += *delta;
        Event e;
        e.tick = tick;
        std::uint8_t status = body[pos];
        if (status & 0x80) {
            ++pos;
        } else if (runningStatus != 0) {
            status = runningStatus;
        } else {
            *error = "data byte without a status";
            return false;
        }
        e.status = status;
        if (status == 0xFF) {
            if (pos >= body.size()) {
                *error = "truncated meta event";
                return false;
            }
            e.metaType = body[pos++];
            const auto length = decodeVlq(body, &pos);
            if (!length || pos + *length > body.size()) {
                *error = "meta event runs past the chunk";
                return false;
            }
            e.metaData.assign(body.begin() + static_cast<std::ptrdiff_t>(pos), body.begin() + static_cast<std::ptrdiff_t>(pos + *length));
            pos += *length;
            ended = e.metaType == 0x2F;
            if (ended && !e.metaData.empty()) {
                *error = "end of track with data";
                return false;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            const auto length = decodeVlq(body, &pos);
            if (!length || pos + *length > body.size()) {
                *error = "sysex runs past the chunk";
                return false;
            }
            pos += *length;
        } else if (status >= 0xF0) {
            *error = "system message in a file";
            return false;
        } else {
            runningStatus = status;
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (pos + static_cast<std::size_t>(dataBytes) > body.size()) {
                *error = "truncated channel event";
                return false;
            }
            e.data1 = body[pos++];
            if (dataBytes == 2)
                e.data2 = body[pos++];
            if ((e.data1 | e.data2) & 0x80) {
                *error = "data byte with the top bit set";
                return false;
            }
        }
        track->events.push_back(std::move(e));
    }
    if (!ended) {
        *error = "track without end-of-track";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::uint32_t> decodeVlq(std::span<const std::uint8_t> bytes, std::size_t* pos)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (*pos >= bytes.size())
            return std::nullopt;
        const std::uint8_t b = bytes[(*pos)++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return value;
    }
    return std::nullopt;  // a fifth byte would be needed
}

bool read(std::span<const std::uint8_t> bytes, File* out, std::string* error)
{
    *out = File{};
    if (bytes.size() < 14 || !std::equal(bytes.begin(), bytes.begin() + 4, "MThd") || bigEndian(bytes, 4, 4) != 6) {
        *error = "no MThd header of length 6";
        return false;
    }
    out->format = static_cast<int>(bigEndian(bytes, 8, 2));
    const auto trackCount = bigEndian(bytes, 10, 2);
    const auto division = bigEndian(bytes, 12, 2);
    if (out->format > 1) {
        *error = "format " + std::to_string(out->format) + " is not 0 or 1";
        return false;
    }
    if (division == 0 || (division & 0x8000)) {
        *error = "division is not ticks per quarter";
        return false;
    }
    out->ticksPerQuarter = static_cast<int>(division);
    std::size_t pos = 14;
    while (pos < bytes.size()) {
        if (pos + 8 > bytes.size() || !std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4), "MTrk")) {
            *error = "expected an MTrk chunk at byte " + std::to_string(pos);
            return false;
        }
        const auto length = bigEndian(bytes, pos + 4, 4);
        if (pos + 8 + length > bytes.size()) {
            *error = "track chunk length runs past the file";
            return false;
        }
        Track track;
        std::string trackError;
        if (!readTrack(bytes.subspan(pos + 8, length), &track, &trackError)) {
            *error = "track " + std::to_string(out->tracks.size()) + ": " + trackError;
            return false;
        }
        out->tracks.push_back(std::move(track));
        pos += 8 + length;
    }
    if (out->tracks.size() != trackCount) {
        *error = "header announces " + std::to_string(trackCount) + " tracks, file holds " + std::to_string(out->tracks.size());
        return false;
    }
    return true;
}

bool readFile(const std::string& path, File* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return read(bytes, out, error);
}

bool pairNotes(const File& file, std::vector<PlayedNote>* out, std::string* error)
{
    out->clear();
    // Sounding notes by channel and key across all tracks: what a synthesizer sees.
    std::map<std::pair<int, int>, PlayedNote> sounding;
    struct Ref {
        std::uint32_t tick;
        int track;
        std::size_t index;
    };
    std::vector<Ref> order;
    for (std::size_t t = 0; t < file.tracks.size(); ++t) {
        for (std::size_t i = 0; i < file.tracks[t].events.size(); ++i)
            order.push_back(Ref{file.tracks[t].events[i].tick, static_cast<int>(t), i});
    }
    // At one tick releases go first, as a synthesizer given both would need them to.
    const auto strikes = [&file](const Ref& r) {
        return file.tracks[static_cast<std::size_t>(r.track)].events[r.index].isNoteOn() ? 1 : 0;
    };
    std::stable_sort(order.begin(), order.end(), [&strikes](const Ref& a, const Ref& b) {
        return a.tick != b.tick ? a.tick < b.tick : strikes(a) < strikes(b);
    });
    for (const auto& ref : order) {
        const Event& e = file.tracks[static_cast<std::size_t>(ref.track)].events[ref.index];
        const std::pair<int, int> key{e.channel(), e.data1};
        if (e.isNoteOn()) {
            if (sounding.contains(key)) {
                *error = "channel " + std::to_string(key.first) + " key " + std::to_string(key.second) + " struck again at tick " +
                         std::to_string(e.tick) + " while sounding";
                return false;
            }
            sounding[key] = PlayedNote{ref.track, key.first, key.second, e.tick, 0};
        } else if (e.isNoteOff()) {
            const auto it = sounding.find(key);
            if (it == sounding.end()) {
                *error = "note-off without a note at tick " + std::to_string(e.tick);
                return false;
            }
            it->second.off = e.tick;
            out->push_back(it->second);
            sounding.erase(it);
        }
    }
    if (!sounding.empty()) {
        const auto& [key, note] = *sounding.begin();
        *error = "channel " + std::to_string(key.first) + " key " + std::to_string(key.second) + " from tick " +
                 std::to_string(note.on) + " is never released";
        return false;
    }
    return true;
}

std::uint32_t lastTick(const File& file)
{
    std::uint32_t last = 0;
    for (const auto& track : file.tracks) {
        if (!track.events.empty())
            last = std::max(last, track.events.back().tick);
    }
    return last;
}

double secondsAt(const File& file, std::uint32_t tick)
{
    std::map<std::uint32_t, std::uint32_t> tempo{{0, 500000}};  // a file without tempo plays at 120
    for (const auto& track : file.tracks) {
        for (const auto& e : track.events) {
            if (e.isMeta() && e.metaType == 0x51 && e.metaData.size() == 3)
                tempo[e.tick] = (std::uint32_t{e.metaData[0]} << 16) | (std::uint32_t{e.metaData[1]} << 8) | e.metaData[2];
        }
    }
    double seconds = 0.0;
    for (auto it = tempo.begin(); it != tempo.end() && it->first < tick; ++it) {
        const auto next = std::next(it);
        const std::uint32_t until = next == tempo.end() ? tick : std::min(tick, next->first);
        seconds += static_cast<double>(until - it->first) * it->second / 1e6 / file.ticksPerQuarter;
    }
    return seconds;
}

std::optional<std::string> trackName(const Track& track)
{
    for (const auto& e : track.events) {
        if (e.isMeta() && e.metaType == 0x03)
            return std::string(e.metaData.begin(), e.metaData.end());
    }
    return std::nullopt;
}

}  // namespace smf
