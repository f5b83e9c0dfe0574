// Writes the odd song files a user may leave in the data folder, for the
// black-box tests to play: damaged copies of a real song and files that are
// sound but extreme.
//
//   oddsong truncated IN OUT        the first half of IN
//   oddsong flipped IN OUT SEED     IN with a few bytes flipped at random
//   oddsong random OUT SEED         random bytes, behind a MIDI header or not
//   oddsong tracks OUT N            N tracks, each with one note
//   oddsong notes OUT N             one track of N short notes
//   oddsong tempo0 OUT              a tempo of zero before its notes
//   oddsong hugemeta OUT            a meta event that claims 256 MB
//   oddsong hugesysex OUT           a system exclusive event that claims 256 MB

#include "tests/media/smfbuilder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

using smf::Bytes;
using smf::Track;

namespace {

bool readFile(const char* path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

Track oneNote(int channel, int key)
{
    return Track().program(0, channel, 0).noteOn(0, channel, key).noteOff(smf::seconds(0.5), channel, key).end();
}

// A meta or system exclusive event whose length says far more than follows.
Bytes claimsTooMuch(std::uint8_t status)
{
    Track track = Track().noteOn(0, 0, 60);
    track.raw(0, {status});
    if (status == 0xFF)
        track.verbatim({0x01});
    track.verbatim({0xFF, 0xFF, 0xFF, 0x7F});  // 0x0FFFFFFF, the largest variable-length number
    track.verbatim({'x', 'y', 'z'});
    return smf::file({track});
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view kind = argc > 2 ? argv[1] : "";
    Bytes out;
    const auto number = [&](int i) { return argc > i ? std::stoul(argv[i]) : 0ul; };
    if ((kind == "truncated" || kind == "flipped") && argc >= 4) {
        if (!readFile(argv[2], out) || out.size() < 16) {
            std::fprintf(stderr, "oddsong: cannot read %s\n", argv[2]);
            return 1;
        }
        if (kind == "truncated") {
            out.resize(out.size() / 2);
        } else {
            std::mt19937 random(static_cast<std::uint32_t>(number(4)));
            for (int i = 0; i < 8; ++i)
                out[random() % out.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        }
        return smf::write(argv[3], out) ? 0 : 1;
    }
    const char* path = argv[2];
    if (kind == "random") {
        std::mt19937 random(static_cast<std::uint32_t>(number(3)));
        out.resize(2000);
        for (auto& b : out)
            b = static_cast<std::uint8_t>(random());
        if (random() % 2) {
            const Bytes header = smf::file({Track().end()});
            std::copy(header.begin(), header.begin() + 14, out.begin());
        }
    } else if (kind == "tracks") {
        std::vector<Track> tracks;
        for (unsigned long i = 0; i < number(3); ++i)
            tracks.push_back(oneNote(static_cast<int>(i % 16 == 9 ? 0 : i % 16), 48 + static_cast<int>(i % 24)));
        out = smf::file(tracks);
    } else if (kind == "notes") {
        Track track = Track().program(0, 0, 0);
        for (unsigned long i = 0; i < number(3); ++i)
            track.noteOn(0, 0, 60 + static_cast<int>(i % 12)).noteOff(12, 0, 60 + static_cast<int>(i % 12));
        out = smf::file({track.end()});
    } else if (kind == "tempo0") {
        out = smf::file({Track().tempo(0, 0).noteOn(0, 0, 60).noteOff(smf::seconds(1), 0, 60).end()});
    } else if (kind == "hugemeta") {
        out = claimsTooMuch(0xFF);
    } else if (kind == "hugesysex") {
        out = claimsTooMuch(0xF0);
    } else {
        std::fprintf(stderr, "usage: oddsong KIND ... (see the source)\n");
        return 2;
    }
    return smf::write(path, out) ? 0 : 1;
}
