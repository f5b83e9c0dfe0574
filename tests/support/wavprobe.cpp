// wavprobe FILE [FROM_SECONDS [LENGTH_SECONDS]]
// Prints "rms=<r> peak=<p> hz=<f> seconds=<total> onset=<t>" for the
// stretch, so shell tests can check what a recording holds; the onset is
// where in the file the stretch first becomes audible, -1 where it never does.
#include "tests/support/audioanalysis.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>

namespace {

// About 100 steps of 16 bits: far above the recorder's own noise, and
// reached within the first milliseconds of any note the piano plays.
constexpr float kAudible = 0.003f;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: wavprobe FILE [FROM_SECONDS [LENGTH_SECONDS]]\n");
        return 2;
    }
    audio::Wav wav;
    std::string error;
    if (!audio::readWav(argv[1], &wav, &error)) {
        std::fprintf(stderr, "wavprobe: %s\n", error.c_str());
        return 1;
    }
    const double total = wav.sampleRate > 0 ? static_cast<double>(wav.samples.size()) / wav.sampleRate : 0.0;
    const double from = argc > 2 ? std::atof(argv[2]) : 0.0;
    const double length = argc > 3 ? std::atof(argv[3]) : total - from;
    const auto begin = std::min(wav.samples.size(), static_cast<std::size_t>(std::max(0.0, from) * wav.sampleRate));
    const auto count = std::min(wav.samples.size() - begin, static_cast<std::size_t>(std::max(0.0, length) * wav.sampleRate));
    std::span<const float> part(wav.samples.data() + begin, count);
    const auto loud = std::ranges::find_if(part, [](float v) { return std::fabs(v) >= kAudible; });
    const double onset =
        loud == part.end() ? -1.0 : static_cast<double>(begin + static_cast<std::size_t>(loud - part.begin())) / wav.sampleRate;
    std::printf("rms=%.6f peak=%.6f hz=%.2f seconds=%.3f onset=%.4f\n", audio::rms(part), audio::peak(part),
                audio::fundamentalHz(part, wav.sampleRate), total, onset);
    return 0;
}
