#pragma once

#include "platform/midi/midiport.h"
#include "platform/result/mmresult.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <mutex>

// The MIDI output calls of the platform: open a handle on a device, send
// short messages on it, release it, and describe a result code.
namespace plat {

using MidiOutHandle = std::uintptr_t;

inline constexpr std::uint32_t kMidiMapper = 0xFFFFFFFFu;  // the system's default output
inline constexpr std::uint32_t kCallbackNull = 0;

// The text for a result code, cut to fit `size` bytes with its terminator.
MMResult midiOutGetErrorText(MMResult code, char* text, std::uint32_t size);

// The process's MIDI output devices and their open handles. The program (or
// a test) makes one and passes it to whoever sends MIDI. Device 0, also
// reached as the mapper, is the port given here. Calls may come from any
// thread.
class MidiOutSystem {
public:
    explicit MidiOutSystem(MidiOutPort& port);
    MidiOutSystem(const MidiOutSystem&) = delete;
    MidiOutSystem& operator=(const MidiOutSystem&) = delete;

    MMResult midiOutOpen(MidiOutHandle* handle, std::uint32_t device, std::uintptr_t callback,
                         std::uintptr_t instance, std::uint32_t flags);
    // msg: status | data1 << 8 | data2 << 16.
    MMResult midiOutShortMsg(MidiOutHandle handle, std::uint32_t msg);
    MMResult midiOutClose(MidiOutHandle handle);

    std::size_t openHandles() const;

private:
    // Notes started through a handle and not yet ended, so that releasing the
    // handle can end them: a key held while the output is handed to a song
    // must not ring on for ever.
    using Sounding = std::bitset<16 * 128>;

    MidiOutPort& port_;
    mutable std::mutex mutex_;
    std::map<MidiOutHandle, Sounding> handles_;
    MidiOutHandle next_ = 1;  // handles are never reused
};

}  // namespace plat
