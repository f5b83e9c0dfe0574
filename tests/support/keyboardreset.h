#pragma once

#include <cstdint>
#include <vector>

// What the keyboard's output sends on its channel (16) each time it takes
// the output back, before anything else, as the platform's packed short
// messages: every controller, the pitch wheel and the registered parameters
// (bend range, fine and coarse tuning, modulation depth) to the values of a
// fresh channel.
inline std::vector<std::uint32_t> keyboardChannelReset()
{
    const auto cc = [](std::uint32_t number, std::uint32_t value) { return 0xBFu | number << 8 | value << 16; };
    return {
        cc(121, 0),                                       // reset all controllers
        cc(0, 0),   cc(32, 0),                            // bank 0
        cc(7, 100), cc(39, 0),                            // volume
        cc(8, 64),  cc(40, 0),                            // balance
        cc(10, 64), cc(42, 0),                            // pan
        cc(11, 127), cc(43, 127),                         // expression
        cc(70, 64), cc(71, 64), cc(72, 64), cc(73, 64), cc(74, 64),  // sound controllers
        cc(75, 64), cc(76, 64), cc(77, 64), cc(78, 64), cc(79, 64),
        cc(91, 40), cc(92, 0), cc(93, 0), cc(94, 0), cc(95, 0),      // effect sends
        cc(101, 0), cc(100, 0), cc(6, 2),  cc(38, 0),     // bend range 2 semitones
        cc(101, 0), cc(100, 1), cc(6, 64), cc(38, 0),     // fine tuning centred
        cc(101, 0), cc(100, 2), cc(6, 64), cc(38, 0),     // coarse tuning centred
        cc(101, 0), cc(100, 5), cc(6, 0),  cc(38, 64),    // modulation depth 50 cents
        cc(101, 127), cc(100, 127),                       // no parameter selected
        0x004000EFu,                                      // pitch wheel centred
    };
}
