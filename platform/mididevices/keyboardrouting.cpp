#include "platform/mididevices/keyboardrouting.h"

#include <algorithm>

namespace plat {
namespace {

constexpr std::uint8_t kChannel = static_cast<std::uint8_t>(kKeyboardChannel);
constexpr std::uint8_t kPedalThreshold = 64;

}  // namespace

KeyboardRouting::Source& KeyboardRouting::sourceFor(std::uint32_t id, Out& out)
{
    ++heard_;
    auto found = std::ranges::find_if(sources_, [id](const Source& s) { return s.used && s.id == id; });
    if (found == sources_.end()) {
        found = std::ranges::find_if(sources_, [](const Source& s) { return !s.used; });
        if (found == sources_.end()) {
            found = std::ranges::min_element(sources_, {}, &Source::lastHeard);
            release(*found, out);
        }
        *found = Source{};
        found->id = id;
        found->used = true;
    }
    found->lastHeard = heard_;
    return *found;
}

void KeyboardRouting::release(Source& source, Out& out)
{
    for (std::size_t note = 0; note < source.down.size(); ++note) {
        if (source.down.test(note))
            out.key({static_cast<std::uint8_t>(note), 0, false});
        if (source.sounded.test(note))
            out.sound(ShortMessage::noteOff(kChannel, static_cast<std::uint8_t>(note)));
    }
    if (source.pedalDown)
        out.sound(ShortMessage::make(ShortMessage::kControlChange, kChannel, ShortMessage::kSustain, 0));
    source = Source{};
}

void KeyboardRouting::message(std::uint32_t id, ShortMessage message, bool sounding, Out& out)
{
    const std::uint8_t kind = message.kind();
    const bool controller = kind == ShortMessage::kControlChange;
    if (kind != ShortMessage::kNoteOn && kind != ShortMessage::kNoteOff && !controller)
        return;
    const std::uint8_t number = message.data1 & 0x7F;
    const std::uint8_t value = message.data2 & 0x7F;
    if (controller && number != ShortMessage::kSustain && number != ShortMessage::kAllSoundOff
        && number != ShortMessage::kAllNotesOff)
        return;
    Source& source = sourceFor(id, out);
    if (controller) {
        if (number != ShortMessage::kSustain) {
            // The keyboard's own panic button: all its notes end.
            const std::uint32_t kept = source.id;
            release(source, out);
            source.id = kept;
            source.used = true;
            source.lastHeard = heard_;
            return;
        }
        const bool down = value >= kPedalThreshold;
        if (down && !sounding)
            return;
        if (!down && !source.pedalDown && !sounding)
            return;
        source.pedalDown = down;
        out.sound(ShortMessage::make(ShortMessage::kControlChange, kChannel, ShortMessage::kSustain, value));
        return;
    }
    if (message.startsNote()) {
        source.down.set(number);
        out.key({number, value, true});
        if (sounding) {
            source.sounded.set(number);
            out.sound(ShortMessage::noteOn(kChannel, number, value));
        }
        return;
    }
    if (source.down.test(number)) {
        source.down.reset(number);
        out.key({number, value, false});
    }
    if (source.sounded.test(number)) {
        source.sounded.reset(number);
        out.sound(ShortMessage::noteOff(kChannel, number, kind == ShortMessage::kNoteOff ? value : 64));
    }
}

void KeyboardRouting::gone(std::uint32_t id, Out& out)
{
    auto found = std::ranges::find_if(sources_, [id](const Source& s) { return s.used && s.id == id; });
    if (found != sources_.end())
        release(*found, out);
}

void KeyboardRouting::allGone(Out& out)
{
    for (Source& source : sources_) {
        if (source.used)
            release(source, out);
    }
}

}  // namespace plat
