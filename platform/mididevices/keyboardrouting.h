#pragma once

#include "platform/midi/shortmessage.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace plat {

// A key of a MIDI keyboard going down or up, as the window is told of it.
struct KeyEvent {
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    bool on = false;
};

// What becomes of the messages of the MIDI keyboards plugged in: their notes
// and sustain pedal are played on the on-screen keys' channel, whatever
// channel the keyboard sends on, so they sound with the instrument chosen
// there; every key going down or up is reported for the window besides.
// While the keyboards are not to sound by themselves (a song plays, or a
// lesson plays the keys' notes itself), their notes are only reported, but
// a note that did sound is always ended and a pedal that went down always
// comes up: nothing started here sounds on for ever. A keyboard that goes
// away ends its notes and lifts its pedal. Everything else a keyboard sends
// (wheels, controllers, system messages) is dropped. Pure logic, for the
// MIDI input thread.
class KeyboardRouting {
public:
    class Out {
    public:
        virtual ~Out() = default;
        virtual void sound(ShortMessage message) = 0;
        virtual void key(KeyEvent event) = 0;
    };

    // Keyboards told apart at once; another one takes the place of the one
    // heard from least recently.
    static constexpr std::size_t kSources = 32;

    // A message from keyboard `source` (any number that names it).
    void message(std::uint32_t source, ShortMessage message, bool sounding, Out& out);
    // Keyboard `source` went away.
    void gone(std::uint32_t source, Out& out);
    // Every keyboard went away (the sequencer or the JACK server did).
    void allGone(Out& out);

private:
    struct Source {
        std::uint32_t id = 0;
        bool used = false;
        std::uint64_t lastHeard = 0;
        std::bitset<128> down;     // keys held down on it
        std::bitset<128> sounded;  // notes it started that sound now
        bool pedalDown = false;    // it put the sustain pedal down, and it was sent
    };

    Source& sourceFor(std::uint32_t id, Out& out);
    static void release(Source& source, Out& out);

    std::array<Source, kSources> sources_{};
    std::uint64_t heard_ = 0;
};

}  // namespace plat
