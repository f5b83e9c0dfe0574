#include "midiapi.h"
#include "synthengine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat {
namespace {

std::atomic<MidiOutSystem*> g_current{nullptr};

std::string errorText(MMResult code)
{
    switch (code) {
    case MM_OK:
        return "The operation completed successfully.";
    case MM_BAD_DEVICE:
        return "There is no MIDI output with that device number.";
    case MM_INVALID_HANDLE:
        return "The MIDI output handle is not open.";
    case MM_INVALID_PARAM:
        return "An invalid parameter was passed to the MIDI output.";
    case MM_NO_SOUNDFONT:
        return std::string("No sound: the General MIDI SoundFont ") + kDefaultSoundFont
               + " is missing or unreadable. Install it with: sudo apt install fluid-soundfont-gm";
    case MM_NO_AUDIO:
        return "No sound: no audio output could be opened (no PulseAudio or PipeWire server, no ALSA sound card). "
               "Start the desktop's sound or plug in a sound card, then press the stop button.";
    case MM_SYNTH_FAILED:
        return "No sound: the built-in synthesizer could not be started (not enough memory?).";
    default:
        return "Unknown MIDI output error " + std::to_string(code) + ".";
    }
}

}  // namespace

MidiOutSystem::MidiOutSystem(MidiOutPort& port) : port_(port)
{
    g_current.store(this);
}

MidiOutSystem::~MidiOutSystem()
{
    MidiOutSystem* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

MidiOutSystem* MidiOutSystem::current()
{
    return g_current.load();
}

MMResult MidiOutSystem::open(MidiOutHandle* handle, std::uint32_t device, std::uintptr_t callback,
                             std::uintptr_t, std::uint32_t flags)
{
    if (!handle || callback != kCallbackNull || flags != 0)
        return MM_INVALID_PARAM;
    if (device != kMidiMapper && device != 0)
        return MM_BAD_DEVICE;
    if (const MMResult r = port_.open(); r != MM_OK)
        return r;
    std::lock_guard lock(mutex_);
    const MidiOutHandle h = next_++;
    handles_.emplace(h, Sounding{});
    *handle = h;
    return MM_OK;
}

MMResult MidiOutSystem::shortMsg(MidiOutHandle handle, std::uint32_t msg)
{
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(handle);
        if (it == handles_.end())
            return MM_INVALID_HANDLE;
        const std::uint32_t status = msg & 0xF0;
        const std::size_t slot = (msg & 0x0F) * 128 + ((msg >> 8) & 0x7F);
        const bool on = status == 0x90 && ((msg >> 16) & 0x7F) != 0;
        const bool off = status == 0x80 || (status == 0x90 && !on);
        if (on)
            it->second.set(slot);
        else if (off)
            it->second.reset(slot);
    }
    port_.send(msg);
    return MM_OK;
}

MMResult MidiOutSystem::close(MidiOutHandle handle)
{
    Sounding sounding;
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(handle);
        if (it == handles_.end())
            return MM_INVALID_HANDLE;
        sounding = it->second;
        handles_.erase(it);
    }
    for (std::size_t slot = 0; slot < sounding.size(); ++slot) {
        if (sounding.test(slot)) {
            const auto chan = static_cast<std::uint32_t>(slot / 128);
            const auto note = static_cast<std::uint32_t>(slot % 128);
            port_.send(0x80u | chan | (note << 8) | (64u << 16));
        }
    }
    return MM_OK;
}

std::size_t MidiOutSystem::openHandles() const
{
    std::lock_guard lock(mutex_);
    return handles_.size();
}

MMResult midiOutOpen(MidiOutHandle* handle, std::uint32_t device, std::uintptr_t callback, std::uintptr_t instance,
                     std::uint32_t flags)
{
    MidiOutSystem* sys = MidiOutSystem::current();
    return sys ? sys->open(handle, device, callback, instance, flags) : MM_BAD_DEVICE;
}

MMResult midiOutShortMsg(MidiOutHandle handle, std::uint32_t msg)
{
    MidiOutSystem* sys = MidiOutSystem::current();
    return sys ? sys->shortMsg(handle, msg) : MM_INVALID_HANDLE;
}

MMResult midiOutClose(MidiOutHandle handle)
{
    MidiOutSystem* sys = MidiOutSystem::current();
    return sys ? sys->close(handle) : MM_INVALID_HANDLE;
}

MMResult midiOutGetErrorText(MMResult code, char* text, std::uint32_t size)
{
    if (!text || size == 0)
        return MM_INVALID_PARAM;
    const std::string message = errorText(code);
    const std::size_t n = std::min<std::size_t>(message.size(), size - 1);
    std::memcpy(text, message.data(), n);
    text[n] = '\0';
    return MM_OK;
}

}  // namespace plat
