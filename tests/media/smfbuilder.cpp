#include "tests/media/smfbuilder.h"

#include <fstream>

namespace smf {

void appendVarLen(Bytes& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void appendBe32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

Track& Track::verbatim(std::initializer_list<std::uint8_t> bytes)
{
    events_.insert(events_.end(), bytes);
    return *this;
}

Track& Track::raw(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes)
{
    appendVarLen(events_, delta);
    events_.insert(events_.end(), bytes);
    return *this;
}

Track& Track::noteOn(std::uint32_t delta, int channel, int key, int velocity)
{
    return raw(delta, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
                       static_cast<std::uint8_t>(velocity)});
}

Track& Track::noteOff(std::uint32_t delta, int channel, int key)
{
    return raw(delta, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 64});
}

Track& Track::program(std::uint32_t delta, int channel, int prog)
{
    return raw(delta, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(prog)});
}

Track& Track::control(std::uint32_t delta, int channel, int controller, int value)
{
    return raw(delta, {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(controller),
                       static_cast<std::uint8_t>(value)});
}

Track& Track::pitchBend(std::uint32_t delta, int channel, int value14)
{
    return raw(delta, {static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(value14 & 0x7F),
                       static_cast<std::uint8_t>((value14 >> 7) & 0x7F)});
}

Track& Track::tempo(std::uint32_t delta, std::uint32_t microsPerQuarter)
{
    return meta(delta, 0x51,
                {static_cast<std::uint8_t>(microsPerQuarter >> 16), static_cast<std::uint8_t>(microsPerQuarter >> 8),
                 static_cast<std::uint8_t>(microsPerQuarter)});
}

Track& Track::meta(std::uint32_t delta, int type, const Bytes& data)
{
    appendVarLen(events_, delta);
    events_.push_back(0xFF);
    events_.push_back(static_cast<std::uint8_t>(type));
    appendVarLen(events_, static_cast<std::uint32_t>(data.size()));
    events_.insert(events_.end(), data.begin(), data.end());
    return *this;
}

Track& Track::sysex(std::uint32_t delta, const Bytes& data)
{
    appendVarLen(events_, delta);
    events_.push_back(0xF0);
    appendVarLen(events_, static_cast<std::uint32_t>(data.size()));
    events_.insert(events_.end(), data.begin(), data.end());
    return *this;
}

Track& Track::end(std::uint32_t delta)
{
    return meta(delta, 0x2F, {});
}

Bytes Track::chunk() const
{
    Bytes out{'M', 'T', 'r', 'k'};
    appendBe32(out, static_cast<std::uint32_t>(events_.size()));
    out.insert(out.end(), events_.begin(), events_.end());
    return out;
}

Bytes file(const std::vector<Track>& tracks, int format, int division)
{
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(format));
    out.push_back(static_cast<std::uint8_t>(tracks.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(tracks.size()));
    out.push_back(static_cast<std::uint8_t>(division >> 8));
    out.push_back(static_cast<std::uint8_t>(division));
    for (const Track& t : tracks) {
        const Bytes c = t.chunk();
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

Bytes singleNote(int key, double holdSeconds, int program, int channel)
{
    Track t;
    t.program(0, channel, program).noteOn(0, channel, key).noteOff(seconds(holdSeconds), channel, key).end();
    return file({t});
}

Bytes programParade(int programs, double noteSeconds)
{
    Track t;
    for (int i = 0; i < programs; ++i) {
        const int channel = i < 128 ? 0 : 9;
        const int key = i < 128 ? 60 : 38;
        t.program(0, channel, i % 128).noteOn(0, channel, key, 90).noteOff(seconds(noteSeconds), channel, key);
    }
    return file({t.end()});
}

bool write(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace smf
