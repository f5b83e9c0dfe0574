#include "platform/mididevices/jackclient.h"

#include "platform/mididevices/midibytes.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cstring>
#include <mutex>

namespace plat::mididevices {
namespace {

// JACK's own messages would go to standard error; a server that is not
// running is no fault of the piano's.
void quiet(const char*) {}

constexpr std::uint8_t kRealTimeFirst = 0xF8;

// Calls f with each name of a list JACK made, then hands the list back.
template <typename F>
void forEachName(const char** names, F&& f)
{
    if (!names)
        return;
    for (const char** name = names; *name; ++name)
        f(*name);
    jack_free(static_cast<void*>(names));
}

}  // namespace

std::unique_ptr<JackClient> JackClient::open(const Options& options)
{
    static std::once_flag quieted;
    std::call_once(quieted, [] {
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
    });
    jack_status_t status{};
    jack_client_t* client = jack_client_open(options.clientName.c_str(), JackNoStartServer, &status);
    if (!client)
        return nullptr;
    std::unique_ptr<JackClient> made(new JackClient);
    made->options_ = options;
    made->client_ = client;
    if (options.input)
        made->in_ = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!options.outputPort.empty() && options.output)
        made->out_ = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, &JackClient::process, made.get());
    jack_set_port_registration_callback(
        client,
        [](jack_port_id_t, int, void* self) {
            auto* jack = static_cast<JackClient*>(self);
            jack->portsChanged_.store(true, std::memory_order_release);
            jack->nudge();
        },
        made.get());
    jack_set_port_connect_callback(
        client,
        [](jack_port_id_t, jack_port_id_t, int, void* self) {
            auto* jack = static_cast<JackClient*>(self);
            jack->connectionsChanged_.store(true, std::memory_order_release);
            jack->nudge();
        },
        made.get());
    jack_on_shutdown(
        client,
        [](void* self) {
            auto* jack = static_cast<JackClient*>(self);
            jack->shutDown_.store(true, std::memory_order_release);
            jack->nudge();
        },
        made.get());
    if (jack_activate(client) != 0)
        return nullptr;  // the destructor closes the client
    return made;
}

JackClient::~JackClient()
{
    if (client_) {
        if (!shutDown_.load(std::memory_order_acquire))
            jack_deactivate(client_);
        jack_client_close(client_);
    }
}

void JackClient::nudge()
{
    if (!nudged_.exchange(true, std::memory_order_acq_rel))
        options_.wake->ring();
}

int JackClient::process(std::uint32_t frames, void* self)
{
    auto* jack = static_cast<JackClient*>(self);
    if (jack->in_)
        jack->processInput(frames);
    if (jack->out_)
        jack->processOutput(frames);
    return 0;
}

void JackClient::processInput(std::uint32_t frames)
{
    void* buffer = jack_port_get_buffer(in_, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    bool queued = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
            continue;
        if (event.buffer[0] >= kRealTimeFirst)
            continue;  // clock and active sensing: the commonest flood, dropped before it costs a wake
        if (event.size > sizeof(RawEvent::bytes)) {
            overlong_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        RawEvent raw;
        raw.size = static_cast<std::uint8_t>(event.size);
        std::memcpy(raw.bytes, event.buffer, event.size);
        queued = input_.push(raw) || queued;
    }
    if (queued)
        nudge();
}

void JackClient::processOutput(std::uint32_t frames)
{
    void* buffer = jack_port_get_buffer(out_, frames);
    jack_midi_clear_buffer(buffer);
    ShortMessage message;
    while (options_.output->pop(message)) {
        const std::uint8_t bytes[3] = {message.status, message.data1, message.data2};
        // A full buffer loses the message: the next period has room again.
        (void)jack_midi_event_write(buffer, 0, bytes, static_cast<std::size_t>(message.length()));
    }
}

std::uint64_t JackClient::takeDropped()
{
    return input_.takeDropped();
}

void JackClient::connectSources()
{
    if (!in_)
        return;
    const char* ours = jack_port_name(in_);
    forEachName(jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsPhysical | JackPortIsOutput),
                [this, ours](const char* name) {
                    if (!jack_port_connected_to(in_, name))
                        (void)jack_connect(client_, name, ours);
                });
}

bool JackClient::connectOutput()
{
    if (!out_)
        return false;
    const std::string& target = options_.outputPort;
    if (jack_port_connected_to(out_, target.c_str()))
        return true;
    jack_port_t* port = jack_port_by_name(client_, target.c_str());
    if (!port || !(jack_port_flags(port) & JackPortIsInput)
        || std::strcmp(jack_port_type(port), JACK_DEFAULT_MIDI_TYPE) != 0)
        return false;
    const int connected = jack_connect(client_, jack_port_name(out_), target.c_str());
    return connected == 0 || connected == EEXIST;
}

bool JackClient::poll(Listener& listener)
{
    // An exchange, not a store: a store may be passed by the queue's loads
    // below, and an event the process callback queues meanwhile would find
    // the flag still up and wake nobody.
    (void)nudged_.exchange(false, std::memory_order_acq_rel);
    RawEvent raw;
    while (input_.pop(raw)) {
        // Each of JACK's events is one whole message; one cut short or
        // begun without its status yields nothing.
        MidiByteParser parser;
        for (std::uint8_t i = 0; i < raw.size; ++i) {
            if (const std::optional<ShortMessage> message = parser.feed(raw.bytes[i]))
                listener.heard(kJackSource, *message);
        }
    }
    if (shutDown_.load(std::memory_order_acquire)) {
        if (connectedSources_ > 0)
            listener.gone(kJackSource);
        connectedSources_ = 0;
        if (outConnected_.exchange(false))
            listener.outputReached(false);
        return false;
    }
    const bool portsChanged = portsChanged_.exchange(false, std::memory_order_acq_rel);
    const bool connectionsChanged = connectionsChanged_.exchange(false, std::memory_order_acq_rel);
    if (portsChanged)
        connectSources();
    if (portsChanged || connectionsChanged) {
        if (in_) {
            int sources = 0;
            forEachName(jack_port_get_connections(in_), [&sources](const char*) { ++sources; });
            // One input port holds every source: one that leaves ends the
            // notes JACK's keyboards hold.
            if (sources < connectedSources_)
                listener.gone(kJackSource);
            connectedSources_ = sources;
        }
        if (out_) {
            const bool reached = connectOutput();
            if (reached != outConnected_.exchange(reached, std::memory_order_acq_rel))
                listener.outputReached(reached);
        }
    }
    return true;
}

}  // namespace plat::mididevices
