// How long "play" keeps its caller waiting, how long until the song sounds,
// and what the synthesizer's own parse of a song costs the audio thread.
#include "tests/media/mediarig.h"
#include "tests/media/smfbuilder.h"

#include "platform/songfile/songfile.h"
#include "platform/engine/synthengine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A demo-sized song: melody and accompaniment with their own instruments.
smf::Bytes demoSong(int notes, int melodyProgram, int bassProgram)
{
    // Two tracks run side by side: the melody steps by fifths modulo 12, so its keys go 60, 67,
    // 62, 69 and so on, and the bass note added on each even step lasts 480 ticks, as long as two
    // melody notes of 240.
    smf::Track melody, bass;
    melody.tempo(0, 500000).program(0, 0, melodyProgram);
    bass.program(0, 1, bassProgram);
    for (int i = 0; i < notes; ++i) {
        const int key = 60 + (i * 7) % 12;
        melody.noteOn(0, 0, key, 90).noteOff(240, 0, key);
        if (i % 2 == 0)
            bass.noteOn(0, 1, 36 + i % 12, 80).noteOff(480, 1, 36 + i % 12);
    }
    return smf::file({melody.end(), bass.end()});
}

// Takes its values by copy, so sorting leaves the caller's list in order. It needs at least one
// value; with an even count the median is the upper of the middle two, so for 10 runs it is the
// sixth smallest.
void report(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-52s median %8.3f ms   max %8.3f ms   (%zu runs)\n", what, values[values.size() / 2],
                values.back(), values.size());
}

// Time of the first render block after a start (the player reads the whole
// file there) against the blocks after it.
void firstBlockCost(MediaRig& rig, const char* name, std::size_t bytes)
{
    std::vector<float> left(64), right(64);
    std::vector<double> first, later;
    for (int run = 0; run < 10; ++run) {
        // Stopping first makes each run a fresh start of the song, so the first block below always
        // holds that start's work and the second one does not. The size in bytes goes into the
        // labels alone.
        rig.send("stop " + std::string(name));
        rig.play(name);
        auto t0 = Clock::now();
        rig.engine().render(left.data(), right.data(), 64);
        first.push_back(ms(Clock::now() - t0));
        t0 = Clock::now();
        rig.engine().render(left.data(), right.data(), 64);
        later.push_back(ms(Clock::now() - t0));
    }
    char label[96];
    std::snprintf(label, sizeof label, "first 64-frame block, %zu-byte song", bytes);
    report(label, first);
    std::snprintf(label, sizeof label, "next 64-frame block, %zu-byte song", bytes);
    report(label, later);
}

}  // namespace

int main()
{
    MediaRig rig;
    if (!rig.valid())
        return 1;
    const smf::Bytes song = demoSong(420, 73, 32);
    const smf::Bytes other = demoSong(420, 40, 33);
    rig.writeSong("1.mid", song);
    rig.writeSong("2.mid", other);
    std::printf("demo-sized songs: %zu and %zu bytes\n", song.size(), other.size());

    // Nothing has started the engine before this command, so it has to be the first one timed.
    auto t0 = Clock::now();
    rig.send("play 1.mid");
    const double cold = ms(Clock::now() - t0);
    rig.media().waitForPendingStart();
    std::printf("%-52s %8.3f ms\n", "first \"play 1.mid\" (starts the engine)", cold);
    std::printf("%-52s %8.3f ms\n", "  ... until it sounds", ms(Clock::now() - t0));

    std::vector<double> sameReturn, sameStart, switchReturn, switchStart;
    // Both songs are stopped before the clock starts, so the timing covers the play alone. Both
    // figures count from the same moment: the time until the song sounds includes the time the
    // command took to return.
    const auto timedPlay = [&](const std::string& name, std::vector<double>& returned, std::vector<double>& started) {
        rig.send("stop 1.mid");
        rig.send("stop 2.mid");
        const auto begin = Clock::now();
        rig.send("play " + name);
        returned.push_back(ms(Clock::now() - begin));
        rig.media().waitForPendingStart();
        started.push_back(ms(Clock::now() - begin));
        rig.render(0.02);
    };
    // Each run gives one value to each of the four lists. Run 0 plays 2.mid after 1.mid, a change
    // of instruments, then 2.mid again; run 1 does the same with 1.mid.
    for (int run = 0; run < 100; ++run) {
        // The other song's instruments first have to be loaded; playing the
        // same song again finds them loaded.
        const std::string name = run % 2 == 0 ? "2.mid" : "1.mid";
        timedPlay(name, switchReturn, switchStart);
        timedPlay(name, sameReturn, sameStart);
    }
    report("\"play\" returns, instruments to change", switchReturn);
    report("\"play\" until the song sounds, instruments to change", switchStart);
    report("\"play\" returns, instruments already loaded", sameReturn);
    report("\"play\" until the song sounds, already loaded", sameStart);
    rig.send("stop 1.mid");
    rig.send("stop 2.mid");

    firstBlockCost(rig, "1.mid", song.size());
    // Note pairs are added until the track is within 64 bytes of the size limit, which leaves room
    // for the headers and the end event that come on top.
    smf::Track big;
    for (int i = 0; big.events().size() < plat::kMaxSongFileBytes - 64; ++i)
        big.noteOn(0, 0, 60 + i % 24, 90).noteOff(10, 0, 60 + i % 24);
    const smf::Bytes largest = smf::file({big.end()});
    rig.writeSong("3.mid", largest);
    firstBlockCost(rig, "3.mid", largest.size());
    rig.send("stop 3.mid");
    return 0;
}
