// The play-along lessons' reading of a song file: its tune and instrument.

#include "lessons/songtune.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const auto tune = songs::readTune(file);
    if (!tune)
        return 0;
    // A tune is steps on the keyboard, in order, each key once and rising.
    if (tune->steps.empty() || tune->program < 0 || tune->program > 127 || tune->bankMsb < 0 || tune->bankMsb > 127)
        std::abort();
    std::int64_t previous = -1;
    for (const melody::Step& step : tune->steps) {
        if (step.keys.empty() || step.atUs < previous || step.endUs < step.atUs)
            std::abort();
        previous = step.atUs;
        if (!std::ranges::is_sorted(step.keys) || std::ranges::adjacent_find(step.keys) != step.keys.end())
            std::abort();
        if (step.keys.front() < melody::kLowestKey || step.keys.back() > melody::kHighestKey)
            std::abort();
    }
    return 0;
}
