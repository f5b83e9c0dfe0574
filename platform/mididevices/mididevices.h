#pragma once

#include "platform/midi/boundedqueue.h"
#include "platform/midi/midiport.h"
#include "platform/midi/shortmessage.h"
#include "platform/mididevices/keyboardrouting.h"
#include "platform/realtime/bell.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace plat {

struct MidiDevicesOptions {
    // The client's name in the ALSA sequencer and on the JACK server.
    std::string clientName = "zvonkushka";
    // Listen to the MIDI keyboards plugged in.
    bool input = true;
    // Send to this port instead of the built-in synthesizer: an ALSA
    // sequencer port ("128:0", "FLUID Synth:0") or a JACK port
    // ("synth:midi_in"); empty for none.
    std::string outputPort;
    // Plays a keyboard's message on the built-in synthesizer while no
    // output port takes it; called on the MIDI input thread, it must not
    // wait for long. False when the message was dropped.
    std::function<bool(ShortMessage)> playBuiltin;
    // Keys went down or up and wait in takeKey(); called on the MIDI input
    // thread, once until takeKey() has found the queue empty.
    std::function<void()> keysWaiting;
    // Which systems are asked; tests leave one out.
    bool useAlsa = true;
    bool useJack = true;
    // How often a JACK server that is not running is looked for again
    // where its socket cannot be watched for.
    int jackRetryMs = 3000;
    // How often while its socket is watched: a JACK server is noticed by its
    // socket appearing, and this only catches one the watch cannot see
    // (PipeWire's JACK has no socket of its own).
    int jackWatchedRetryMs = 60000;
};

// The MIDI keyboards and the external synthesizer: the piano as a client of
// the ALSA sequencer, and of a JACK server where one runs (never one
// started for the piano). A thread of its own, the MIDI input thread, opens
// the clients (so nothing of it delays the start), connects every hardware
// source that is there or appears later, reads what they send and passes
// it on: the notes and the pedal to the sound (the output port while it is
// connected, else the built-in synthesizer) through queues that never wait,
// and every key going down or up to the window. A source that goes away
// ends its notes. With neither a sequencer nor a JACK server nothing is
// heard, and one line in the log says so.
class MidiDevices final : public ExternalMidiOut {
public:
    explicit MidiDevices(MidiDevicesOptions options);
    // Ends the notes still held, then the thread and the clients.
    ~MidiDevices() override;
    MidiDevices(const MidiDevices&) = delete;
    MidiDevices& operator=(const MidiDevices&) = delete;

    // Starts the MIDI input thread; returns at once.
    void start();

    // Whether the keyboards sound by themselves: not while a song plays or
    // a lesson plays their notes; notes already sounding are still ended.
    // Any thread.
    void setSounding(bool sounding) { sounding_.store(sounding, std::memory_order_release); }
    // The next key that went down or up; false when none waits. One thread
    // (the window's).
    bool takeKey(KeyEvent& event);

    // Sends `message` to the output port while one is connected: false when
    // none is, and the caller plays it itself. Any thread; never waits.
    bool sendOut(ShortMessage message) override;
    bool outputConnected() const;

    // For tests: whether a client of each system is open now.
    bool alsaOpen() const { return alsaOpen_.load(std::memory_order_acquire); }
    bool jackOpen() const { return jackOpen_.load(std::memory_order_acquire); }

private:
    class Thread;

    MidiDevicesOptions options_;
    rt::Bell wake_;  // something to send, or JACK's news
    rt::Bell stop_;  // rung once, never cleared
    std::unique_ptr<Thread> thread_;
    std::thread worker_;
    std::atomic<bool> sounding_{true};
    std::atomic<bool> keysNotified_{false};
    BoundedQueue<KeyEvent, 256> keys_;
    // To the output port, from whoever sends (the render's songs, the
    // window's keys, the keyboards): the MIDI input thread sends what waits
    // for the ALSA port, JACK's process callback takes what waits for JACK's.
    BoundedQueue<ShortMessage, 1024> alsaOut_;
    BoundedQueue<ShortMessage, 1024> jackOut_;
    enum class Output { None, Alsa, Jack };
    std::atomic<Output> output_{Output::None};
    std::atomic<bool> alsaOpen_{false};
    std::atomic<bool> jackOpen_{false};
};

}  // namespace plat
