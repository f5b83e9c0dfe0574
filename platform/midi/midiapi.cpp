#include "platform/midi/midiapi.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace plat {
namespace {

std::string codeText(MMResult code)
{
    if (code == MM_OK)
        return kSuccessSentence;
    if (const std::optional<ErrorKind> kind = errorKindOf(code))
        return errorText(*kind);
    return "Unknown MIDI output error " + std::to_string(code) + ".";
}

}  // namespace

MidiOutSystem::MidiOutSystem(MidiOutPort& port) : port_(port) {}

MMResult MidiOutSystem::midiOutOpen(MidiOutHandle* handle, std::uint32_t device, std::uintptr_t callback,
                                    std::uintptr_t, std::uint32_t flags)
{
    if (!handle || callback != kCallbackNull || flags != 0)
        return MM_INVALID_PARAM;
    if (device != kMidiMapper && device != 0)
        return MM_BAD_DEVICE;
    if (const Status opened = port_.open(); !opened)
        return opened.code();
    std::lock_guard lock(mutex_);
    const MidiOutHandle h = next_++;
    handles_.emplace(h, Sounding{});
    *handle = h;
    return MM_OK;
}

MMResult MidiOutSystem::midiOutShortMsg(MidiOutHandle handle, std::uint32_t msg)
{
    const ShortMessage message = ShortMessage::unpack(msg);
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(handle);
        if (it == handles_.end())
            return MM_INVALID_HANDLE;
        const std::size_t slot = message.channel() * 128u + message.note();
        if (message.startsNote())
            it->second.set(slot);
        else if (message.endsNote())
            it->second.reset(slot);
    }
    port_.send(message);
    return MM_OK;
}

MMResult MidiOutSystem::midiOutClose(MidiOutHandle handle)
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
        if (sounding.test(slot))
            port_.send(ShortMessage::noteOff(static_cast<std::uint8_t>(slot / 128),
                                             static_cast<std::uint8_t>(slot % 128)));
    }
    return MM_OK;
}

std::size_t MidiOutSystem::openHandles() const
{
    std::lock_guard lock(mutex_);
    return handles_.size();
}

MMResult midiOutGetErrorText(MMResult code, char* text, std::uint32_t size)
{
    if (!text || size == 0)
        return MM_INVALID_PARAM;
    const std::string message = codeText(code);
    const std::size_t n = std::min<std::size_t>(message.size(), size - 1);
    std::memcpy(text, message.data(), n);
    text[n] = '\0';
    return MM_OK;
}

}  // namespace plat
