#pragma once

#include <cstdint>

// One MIDI short message, as the window sends it, the output handles keep
// track of it and the engine plays it. Kept as the raw bytes, so a message
// packed and unpacked again is the same message.
namespace plat {

// General MIDI's percussion channel (the tenth): it plays drum kits, not
// pitches.
inline constexpr int kDrumChannel = 9;
// The channel the on-screen keys play on (the sixteenth); songs keep off it
// while the keys play along with them.
inline constexpr int kKeyboardChannel = 15;

struct ShortMessage {
    // The high nibble of the status byte; the low nibble is the channel.
    enum Kind : std::uint8_t {
        kNoteOff = 0x80,
        kNoteOn = 0x90,
        kKeyPressure = 0xA0,
        kControlChange = 0xB0,
        kProgramChange = 0xC0,
        kChannelPressure = 0xD0,
        kPitchBend = 0xE0,
    };

    // Controller numbers, the first data byte of a control change.
    enum Controller : std::uint8_t {
        kBankSelect = 0,
        kDataEntry = 6,
        kVolume = 7,
        kBalance = 8,
        kPan = 10,
        kExpression = 11,
        kFine = 32,  // added to 0-31: the fine value of that controller
        kBankSelectFine = kBankSelect + kFine,
        kSustain = 64,
        kSostenuto = 66,
        kSoundController1 = 70,   // to kSoundController10 = 79
        kReverbSend = 91,         // 92-95: tremolo, chorus, detune, phaser
        kRegisteredParameterFine = 100,
        kRegisteredParameter = 101,
        kAllSoundOff = 120,
        kResetAllControllers = 121,
        kAllNotesOff = 123,
        kOmniOff = 124,  // 124-127: omni off, omni on, mono on, poly on
        kPolyOn = 127,
    };
    // Status bytes of the system messages a song file holds.
    static constexpr std::uint8_t kSystemExclusive = 0xF0;
    static constexpr std::uint8_t kStatusBit = 0x80;

    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    static constexpr ShortMessage make(Kind kind, std::uint8_t channel, std::uint8_t d1, std::uint8_t d2 = 0)
    {
        return {static_cast<std::uint8_t>(kind | (channel & 0x0F)), d1, d2};
    }
    static constexpr ShortMessage noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity)
    {
        return make(kNoteOn, channel, note, velocity);
    }
    static constexpr ShortMessage noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity = 64)
    {
        return make(kNoteOff, channel, note, velocity);
    }
    static constexpr ShortMessage programChange(std::uint8_t channel, std::uint8_t program)
    {
        return make(kProgramChange, channel, program);
    }

    // The packed form of the platform's short-message call: status in the
    // low byte, then the two data bytes.
    static constexpr ShortMessage unpack(std::uint32_t packed)
    {
        return {static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
                static_cast<std::uint8_t>((packed >> 16) & 0xFF)};
    }
    constexpr std::uint32_t packed() const
    {
        return static_cast<std::uint32_t>(status) | (static_cast<std::uint32_t>(data1) << 8)
               | (static_cast<std::uint32_t>(data2) << 16);
    }

    // The data bytes after a channel message's status: one for a program
    // change or channel pressure, two for the others.
    static constexpr int dataLength(std::uint8_t status)
    {
        const int kind = status & 0xF0;
        return kind == kProgramChange || kind == kChannelPressure ? 1 : 2;
    }
    // The message's bytes as they go on a wire.
    constexpr int length() const { return 1 + dataLength(status); }

    constexpr std::uint8_t kind() const { return status & 0xF0; }
    constexpr std::uint8_t channel() const { return status & 0x0F; }
    constexpr std::uint8_t note() const { return data1 & 0x7F; }
    // A note-on of velocity 0 ends its note, as MIDI says.
    constexpr bool startsNote() const { return kind() == kNoteOn && (data2 & 0x7F) != 0; }
    constexpr bool endsNote() const { return kind() == kNoteOff || (kind() == kNoteOn && (data2 & 0x7F) == 0); }

    friend constexpr bool operator==(const ShortMessage&, const ShortMessage&) = default;
};

}  // namespace plat
