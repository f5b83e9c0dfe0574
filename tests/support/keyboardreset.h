#pragma once

#include <cstdint>
#include <vector>

// What the keyboard's output sends on its channel (16) each time it takes
// the output back, before anything else, as the platform's packed short
// messages: every controller, the pitch wheel and the registered parameters
// (bend range, fine and coarse tuning) to the values of a fresh channel.
inline std::vector<std::uint32_t> keyboardChannelReset()
{
    const auto cc = [](std::uint32_t number, std::uint32_t value) { return 0xBFu | number << 8 | value << 16; };
    return {
        cc(121, 0),                                       // reset all controllers
        cc(0, 0),   cc(32, 0),                            // bank 0
        cc(7, 100), cc(10, 64), cc(11, 127),              // volume, pan, expression
        cc(91, 40), cc(93, 0),                            // reverb, chorus
        cc(101, 0), cc(100, 0), cc(6, 2),  cc(38, 0),     // bend range 2 semitones
        cc(101, 0), cc(100, 1), cc(6, 64), cc(38, 0),     // fine tuning centred
        cc(101, 0), cc(100, 2), cc(6, 64), cc(38, 0),     // coarse tuning centred
        cc(101, 127), cc(100, 127),                       // no parameter selected
        0x004000EFu,                                      // pitch wheel centred
    };
}
