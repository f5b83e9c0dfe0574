#include "tests/support/jackfake.h"

#include <jack/midiport.h>

#include <memory>
#include <utility>

std::unique_ptr<JackFake> JackFake::open(const std::string& clientName, Role role)
{
    jack_status_t status{};
    jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!client)
        return nullptr;
    std::unique_ptr<JackFake> fake(new JackFake);
    fake->client_ = client;
    fake->role_ = role;
    if (role == Role::Keyboard) {
        fake->port_ = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE,
                                         JackPortIsOutput | JackPortIsPhysical | JackPortIsTerminal, 0);
    } else {
        fake->port_ = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback(client, &JackFake::process, fake.get());
    if (!fake->port_ || jack_activate(client) != 0)
        return nullptr;
    return fake;
}

JackFake::~JackFake()
{
    if (client_) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

std::string JackFake::portName() const
{
    return jack_port_name(port_);
}

void JackFake::send(std::vector<std::uint8_t> message)
{
    std::lock_guard lock(mutex_);
    outgoing_.push_back(std::move(message));
}

std::vector<std::vector<std::uint8_t>> JackFake::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(received_, {});
}

int JackFake::connections() const
{
    return jack_port_connected(port_);
}

int JackFake::process(jack_nframes_t frames, void* self)
{
    auto* fake = static_cast<JackFake*>(self);
    void* buffer = jack_port_get_buffer(fake->port_, frames);
    std::lock_guard lock(fake->mutex_);
    if (fake->role_ == Role::Keyboard) {
        jack_midi_clear_buffer(buffer);
        for (const std::vector<std::uint8_t>& message : fake->outgoing_)
            (void)jack_midi_event_write(buffer, 0, message.data(), message.size());
        if (!fake->outgoing_.empty())
            fake->sentAt_.store(std::chrono::steady_clock::now().time_since_epoch().count());
        fake->outgoing_.clear();
        return 0;
    }
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0)
            fake->received_.emplace_back(event.buffer, event.buffer + event.size);
    }
    return 0;
}
