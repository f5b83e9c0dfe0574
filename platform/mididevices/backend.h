#pragma once

#include "platform/midi/shortmessage.h"

#include <cstdint>

// What the sequencer's and JACK's clients tell the MIDI devices, on the
// MIDI input thread. Inside the MIDI devices' folder only.
namespace plat::mididevices {

// Numbers that tell the keyboards apart: an ALSA sequencer port by its
// client and port, all of JACK's sources as one (they share one input port).
inline constexpr std::uint32_t kAlsaSource = 0x10000;
inline constexpr std::uint32_t kJackSource = 0x20000;
inline constexpr std::uint32_t alsaSource(int client, int port)
{
    return kAlsaSource | static_cast<std::uint32_t>((client & 0xFF) << 8) | static_cast<std::uint32_t>(port & 0xFF);
}

class Listener {
public:
    virtual ~Listener() = default;
    virtual void heard(std::uint32_t source, ShortMessage message) = 0;
    virtual void gone(std::uint32_t source) = 0;
    // The output port was found and connected (true), or went away (false).
    virtual void outputReached(bool reached) = 0;
};

}  // namespace plat::mididevices
