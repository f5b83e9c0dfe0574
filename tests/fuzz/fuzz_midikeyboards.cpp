// What MIDI keyboards send, as bytes from several keyboards at once: the
// stream is read into channel messages only, and whatever the keyboards
// did (notes never ended, a pedal left down, a keyboard going away in the
// middle, the sound turned off and on), once they are all gone nothing
// they started sounds.
//
// Each input byte goes to one of four keyboards; a byte 0xF4 or 0xF5 (no
// message of MIDI's) that follows 0xF9 instead turns the sound off or on,
// or makes the next keyboard go away.

#include "platform/mididevices/keyboardrouting.h"
#include "platform/mididevices/midibytes.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>

namespace {

struct Sound final : plat::KeyboardRouting::Out {
    void sound(plat::ShortMessage m) override
    {
        if (m.channel() != plat::kKeyboardChannel)
            std::abort();
        if (m.startsNote())
            sounding.set(m.note());
        else if (m.endsNote())
            sounding.reset(m.note());
        else if (m.kind() == plat::ShortMessage::kControlChange && m.data1 == plat::ShortMessage::kSustain)
            pedal = m.data2 >= 64;
        else
            std::abort();  // only notes and the pedal are played
    }
    void key(plat::KeyEvent e) override
    {
        if (e.note > 127 || e.velocity > 127)
            std::abort();
    }
    std::bitset<128> sounding;
    bool pedal = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::array<plat::MidiByteParser, 4> parsers;
    plat::KeyboardRouting routing;
    Sound out;
    bool soundOn = true;
    bool command = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        const std::uint32_t keyboard = static_cast<std::uint32_t>(i % parsers.size());
        if (command) {
            command = false;
            if (byte == 0xF4)
                soundOn = !soundOn;
            else if (byte == 0xF5)
                routing.gone(keyboard, out);
            continue;
        }
        if (byte == 0xF9) {
            command = true;
            continue;
        }
        if (const auto message = parsers[keyboard].feed(byte)) {
            if (!(message->status & 0x80) || message->status >= 0xF0 || (message->data1 | message->data2) & 0x80)
                std::abort();  // a channel message, data bytes of seven bits
            routing.message(keyboard, *message, soundOn, out);
        }
    }
    routing.allGone(out);
    if (out.sounding.any() || out.pedal)
        std::abort();
    return 0;
}
