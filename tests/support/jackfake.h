#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A small client of a JACK server for the tests: a "keyboard" with one MIDI
// output port marked physical, as JACK shows a MIDI interface's socket, and
// a "synthesizer" with one MIDI input port that keeps every byte it gets.
// Messages are sent at the next period; what arrived is taken at any time.
class JackFake {
public:
    enum class Role { Keyboard, Synth };
    // Null when no server of that name runs (empty: JACK_DEFAULT_SERVER).
    static std::unique_ptr<JackFake> open(const std::string& clientName, Role role);
    ~JackFake();
    JackFake(const JackFake&) = delete;
    JackFake& operator=(const JackFake&) = delete;

    // The port's full name, "client:port".
    std::string portName() const;
    void send(std::vector<std::uint8_t> message);
    // Every message received since the last call, each one event of JACK's.
    std::vector<std::vector<std::uint8_t>> take();
    // How many ports ours is connected to.
    int connections() const;
    // When the process callback last wrote messages out, on the steady clock.
    std::chrono::steady_clock::time_point lastSent() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(sentAt_.load()));
    }

private:
    JackFake() = default;
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    Role role_ = Role::Keyboard;
    std::mutex mutex_;  // a test's own client: its process callback may wait
    std::vector<std::vector<std::uint8_t>> outgoing_;
    std::vector<std::vector<std::uint8_t>> received_;
    std::atomic<std::chrono::steady_clock::rep> sentAt_{0};
};
