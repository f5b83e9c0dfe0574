#pragma once

#include "platform/mididevices/backend.h"

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

struct _snd_seq;

namespace plat::mididevices {

// The piano as a client of the ALSA sequencer (PipeWire serves it too): an
// input port subscribed to every hardware MIDI port, those there now and
// those announced later, and, when asked for, an output port subscribed by
// the port named. The sequencer drops for us every kind of event the piano
// does not read (clock, active sensing, system exclusive). Every call is
// the MIDI input thread's.
class AlsaClient {
public:
    struct Options {
        std::string clientName;
        bool input = true;
        std::string outputPort;  // empty for none
    };
    // Null where the machine has no sequencer.
    static std::unique_ptr<AlsaClient> open(const Options& options);
    ~AlsaClient();
    AlsaClient(const AlsaClient&) = delete;
    AlsaClient& operator=(const AlsaClient&) = delete;

    // The descriptors to wait on for input.
    std::vector<pollfd> descriptors() const;
    // Reads what is waiting; connects sources and the output as they come.
    void read(Listener& listener);
    // Sent at once while the output port is subscribed; else false.
    bool send(ShortMessage message);
    bool outputConnected() const { return outConnected_; }
    // Events the sequencer lost for us (its queue to us overflowed).
    std::uint64_t takeDropped();

private:
    AlsaClient() = default;
    void connectSources();
    void connectSource(int client, int port);
    void tryOutput(Listener* listener);

    Options options_;
    _snd_seq* seq_ = nullptr;
    int self_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool outConnected_ = false;
    int outClient_ = -1;
    int outPort_ = -1;
    std::uint64_t lost_ = 0;
};

}  // namespace plat::mididevices
