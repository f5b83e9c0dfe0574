#pragma once

#include "platform/midi/boundedqueue.h"
#include "platform/mididevices/backend.h"
#include "platform/realtime/bell.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct _jack_client;
struct _jack_port;

namespace plat::mididevices {

// The piano as a client of a JACK server that runs already: never one
// started for it, which would take the sound card from the desktop. An
// input port that every physical MIDI source is connected to, those there
// now and those that appear later, and, when asked for, an output port
// connected to the one named.
//
// JACK calls the process callback on its own real-time thread: there the
// input's events are copied into a queue and the MIDI input thread is
// woken through its bell (`wake`); the output's messages are taken from
// the queue given. JACK's other callbacks only raise flags. Everything else,
// connecting included, happens on the MIDI input thread, in poll().
class JackClient {
public:
    struct Options {
        std::string clientName;
        bool input = true;
        std::string outputPort;  // empty for none
        rt::Bell* wake = nullptr;
        // What the output port sends, taken at each period.
        BoundedQueue<ShortMessage, 1024>* output = nullptr;
    };
    // Null when no JACK server runs.
    static std::unique_ptr<JackClient> open(const Options& options);
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // What JACK brought since the last call: messages, sources connected and
    // gone, the output reached or lost. False once the server went away.
    bool poll(Listener& listener);
    bool outputConnected() const { return outConnected_.load(std::memory_order_acquire); }
    // Messages the real-time side dropped since the last call, its queues
    // being full.
    std::uint64_t takeDropped();

private:
    struct RawEvent {
        std::uint8_t size = 0;
        std::uint8_t bytes[3] = {};
    };

    JackClient() = default;
    static int process(std::uint32_t frames, void* self);
    void processInput(std::uint32_t frames);
    void processOutput(std::uint32_t frames);
    void nudge();
    void connectSources();
    bool connectOutput();

    Options options_;
    _jack_client* client_ = nullptr;
    _jack_port* in_ = nullptr;
    _jack_port* out_ = nullptr;
    BoundedQueue<RawEvent, 2048> input_;
    std::atomic<std::uint64_t> overlong_{0};  // system exclusive and other long events, passed over
    std::atomic<bool> nudged_{false};
    std::atomic<bool> portsChanged_{true};
    std::atomic<bool> connectionsChanged_{false};
    std::atomic<bool> shutDown_{false};
    std::atomic<bool> outConnected_{false};
    int connectedSources_ = 0;  // the input thread's
};

}  // namespace plat::mididevices
