#include "platform/mididevices/alsaclient.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace plat::mididevices {
namespace {

// A port a keyboard or a digital piano plays into: a hardware port (USB,
// a MIDI interface's socket) that others may read. The kernel's "Midi
// Through" and the programs' own ports are software.
bool isHardwareSource(const snd_seq_port_info_t* info)
{
    const unsigned caps = snd_seq_port_info_get_capability(info);
    const unsigned type = snd_seq_port_info_get_type(info);
    const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    return (caps & readable) == readable && !(caps & SND_SEQ_PORT_CAP_NO_EXPORT)
           && (type & (SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT));
}

// The ALSA library prints its own faults to standard error.
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<AlsaClient> AlsaClient::open(const Options& options)
{
    snd_lib_error_set_handler(quiet);
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    std::unique_ptr<AlsaClient> made(new AlsaClient);
    made->options_ = options;
    made->seq_ = seq;
    made->self_ = snd_seq_client_id(seq);
    snd_seq_set_client_name(seq, options.clientName.c_str());
    for (const int kind : {SND_SEQ_EVENT_NOTEON, SND_SEQ_EVENT_NOTEOFF, SND_SEQ_EVENT_CONTROLLER,
                           SND_SEQ_EVENT_PORT_START, SND_SEQ_EVENT_PORT_EXIT, SND_SEQ_EVENT_PORT_UNSUBSCRIBED,
                           SND_SEQ_EVENT_CLIENT_EXIT})
        snd_seq_set_client_event_filter(seq, kind);
    made->in_ = snd_seq_create_simple_port(seq, "midi_in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (made->in_ < 0)
        return nullptr;
    // The system's announcements: ports that appear and go.
    (void)snd_seq_connect_from(seq, made->in_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    if (!options.outputPort.empty()) {
        made->out_ = snd_seq_create_simple_port(seq, "midi_out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }
    if (options.input)
        made->connectSources();
    made->tryOutput(nullptr);
    return made;
}

AlsaClient::~AlsaClient()
{
    if (seq_)
        snd_seq_close(seq_);
}

std::vector<pollfd> AlsaClient::descriptors() const
{
    std::vector<pollfd> fds(static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq_, POLLIN)));
    const int got = snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    fds.resize(static_cast<std::size_t>(std::max(got, 0)));
    return fds;
}

void AlsaClient::connectSource(int client, int port)
{
    if (client == self_)
        return;
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    if (snd_seq_get_any_port_info(seq_, client, port, info) < 0 || !isHardwareSource(info))
        return;
    (void)snd_seq_connect_from(seq_, in_, client, port);
}

void AlsaClient::connectSources()
{
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0) {
            if (id != self_ && isHardwareSource(port))
                (void)snd_seq_connect_from(seq_, in_, id, snd_seq_port_info_get_port(port));
        }
    }
}

void AlsaClient::tryOutput(Listener* listener)
{
    if (out_ < 0 || outConnected_)
        return;
    snd_seq_addr_t address{};
    // A name as `aconnect -l` shows it: "128:0", or the client's name and
    // the port's number.
    if (snd_seq_parse_address(seq_, &address, options_.outputPort.c_str()) < 0)
        return;
    if (snd_seq_connect_to(seq_, out_, address.client, address.port) < 0)
        return;
    outClient_ = address.client;
    outPort_ = address.port;
    outConnected_ = true;
    if (listener)
        listener->outputReached(true);
}

void AlsaClient::read(Listener& listener)
{
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int got = snd_seq_event_input(seq_, &event);
        if (got == -ENOSPC) {
            ++lost_;
            continue;
        }
        if (got < 0 || !event)
            break;
        const std::uint32_t source = alsaSource(event->source.client, event->source.port);
        switch (event->type) {
        case SND_SEQ_EVENT_NOTEON:
            listener.heard(source, ShortMessage::noteOn(event->data.note.channel, event->data.note.note & 0x7F,
                                                        event->data.note.velocity & 0x7F));
            break;
        case SND_SEQ_EVENT_NOTEOFF:
            listener.heard(source, ShortMessage::noteOff(event->data.note.channel, event->data.note.note & 0x7F,
                                                         event->data.note.velocity & 0x7F));
            break;
        case SND_SEQ_EVENT_CONTROLLER:
            listener.heard(source, ShortMessage::make(ShortMessage::kControlChange,
                                                      static_cast<std::uint8_t>(event->data.control.channel),
                                                      static_cast<std::uint8_t>(event->data.control.param & 0x7F),
                                                      static_cast<std::uint8_t>(event->data.control.value & 0x7F)));
            break;
        case SND_SEQ_EVENT_PORT_START:
            if (options_.input)
                connectSource(event->data.addr.client, event->data.addr.port);
            tryOutput(&listener);
            break;
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_CLIENT_EXIT:
            listener.gone(alsaSource(event->data.addr.client, event->data.addr.port));
            if (outConnected_ && event->data.addr.client == outClient_
                && (event->type == SND_SEQ_EVENT_CLIENT_EXIT || event->data.addr.port == outPort_)) {
                outConnected_ = false;
                listener.outputReached(false);
            }
            break;
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
            if (event->data.connect.dest.client == self_ && event->data.connect.dest.port == in_)
                listener.gone(alsaSource(event->data.connect.sender.client, event->data.connect.sender.port));
            if (outConnected_ && event->data.connect.sender.client == self_
                && event->data.connect.sender.port == out_) {
                outConnected_ = false;
                listener.outputReached(false);
                tryOutput(&listener);
            }
            break;
        default: break;
        }
    }
}

bool AlsaClient::send(ShortMessage message)
{
    if (!outConnected_)
        return false;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, static_cast<unsigned char>(out_));
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    const std::uint8_t channel = message.channel();
    switch (message.kind()) {
    case ShortMessage::kNoteOn: snd_seq_ev_set_noteon(&event, channel, message.data1, message.data2); break;
    case ShortMessage::kNoteOff: snd_seq_ev_set_noteoff(&event, channel, message.data1, message.data2); break;
    case ShortMessage::kKeyPressure: snd_seq_ev_set_keypress(&event, channel, message.data1, message.data2); break;
    case ShortMessage::kControlChange: snd_seq_ev_set_controller(&event, channel, message.data1, message.data2); break;
    case ShortMessage::kProgramChange: snd_seq_ev_set_pgmchange(&event, channel, message.data1); break;
    case ShortMessage::kChannelPressure: snd_seq_ev_set_chanpress(&event, channel, message.data1); break;
    case ShortMessage::kPitchBend:
        snd_seq_ev_set_pitchbend(&event, channel, ((message.data2 & 0x7F) << 7 | (message.data1 & 0x7F)) - 8192);
        break;
    default: return true;
    }
    (void)snd_seq_event_output_direct(seq_, &event);
    return true;
}

std::uint64_t AlsaClient::takeDropped()
{
    const std::uint64_t lost = lost_;
    lost_ = 0;
    return lost;
}

}  // namespace plat::mididevices
