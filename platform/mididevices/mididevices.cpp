#include "platform/mididevices/mididevices.h"

#include "platform/log/log.h"
#include "platform/mididevices/alsaclient.h"
#include "platform/mididevices/jackclient.h"
#include "platform/pulse/socketwatch.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;
// Messages dropped in a flood are counted and told at most this often.
constexpr auto kDropReportEvery = std::chrono::seconds(5);

// Where JACK 2 makes the socket of the server a client would reach.
std::string jackSocketPath()
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return "/dev/shm/jack_" + std::string(name && *name ? name : "default") + "_" + std::to_string(::getuid())
           + "_0";
}

// A server's socket is made as it starts listening; the first try may
// still come a moment early.
constexpr auto kJackTryAfterSocket = std::chrono::milliseconds(100);

}  // namespace

// The MIDI input thread's own state: the clients, and what they heard.
class MidiDevices::Thread final : public mididevices::Listener, private KeyboardRouting::Out {
public:
    explicit Thread(MidiDevices& devices) : devices_(devices) {}

    void run();

    // Listener
    void heard(std::uint32_t source, ShortMessage message) override
    {
        routing_.message(source, message, devices_.sounding_.load(std::memory_order_acquire), *this);
    }
    void gone(std::uint32_t source) override { routing_.gone(source, *this); }
    void outputReached(bool reached) override;

private:
    // KeyboardRouting::Out
    void sound(ShortMessage message) override
    {
        if (devices_.output_.load(std::memory_order_acquire) == Output::Alsa && alsa_ && alsa_->send(message))
            return;
        if (devices_.sendOut(message))
            return;
        if (devices_.options_.playBuiltin && !devices_.options_.playBuiltin(message))
            ++dropped_;
    }
    void key(KeyEvent event) override
    {
        if (!devices_.keys_.push(event))
            return;
        if (!devices_.keysNotified_.exchange(true, std::memory_order_acq_rel) && devices_.options_.keysWaiting)
            devices_.options_.keysWaiting();
    }

    void openJack();
    void closeJack();
    void reportDrops(Clock::time_point now);

    MidiDevices& devices_;
    KeyboardRouting routing_;
    std::unique_ptr<mididevices::AlsaClient> alsa_;
    std::unique_ptr<mididevices::JackClient> jack_;
    std::uint64_t dropped_ = 0;
    Clock::time_point lastDropReport_{};
    Clock::time_point nextJackTry_{};
};

void MidiDevices::Thread::outputReached(bool reached)
{
    const MidiDevicesOptions& options = devices_.options_;
    if (reached) {
        const Output through = alsa_ && alsa_->outputConnected() ? Output::Alsa : Output::Jack;
        devices_.output_.store(through, std::memory_order_release);
        log::info(log::Area::Midi, PLAT_LOG_TEXT("Log", "the MIDI output port %1 is there: the notes go to it"),
                  {options.outputPort});
        return;
    }
    // The other system may still reach it.
    if (alsa_ && alsa_->outputConnected()) {
        devices_.output_.store(Output::Alsa, std::memory_order_release);
        return;
    }
    if (jack_ && jack_->outputConnected()) {
        devices_.output_.store(Output::Jack, std::memory_order_release);
        return;
    }
    devices_.output_.store(Output::None, std::memory_order_release);
    log::warning(log::Area::Midi,
                 PLAT_LOG_TEXT("Log", "the MIDI output port %1 went away: the built-in synthesizer plays until it "
                                      "is back"),
                 {options.outputPort});
}

void MidiDevices::Thread::openJack()
{
    const MidiDevicesOptions& options = devices_.options_;
    jack_ = mididevices::JackClient::open({options.clientName, options.input, options.outputPort,
                                           &devices_.wake_, &devices_.jackOut_});
    devices_.jackOpen_.store(jack_ != nullptr, std::memory_order_release);
    if (jack_ && !jack_->poll(*this))
        closeJack();
}

void MidiDevices::Thread::closeJack()
{
    jack_.reset();
    devices_.jackOpen_.store(false, std::memory_order_release);
    ShortMessage stale;
    while (devices_.jackOut_.pop(stale)) {
    }
}

void MidiDevices::Thread::reportDrops(Clock::time_point now)
{
    dropped_ += devices_.keys_.takeDropped() + devices_.alsaOut_.takeDropped() + devices_.jackOut_.takeDropped();
    if (alsa_)
        dropped_ += alsa_->takeDropped();
    if (jack_)
        dropped_ += jack_->takeDropped();
    if (dropped_ == 0 || now - lastDropReport_ < kDropReportEvery)
        return;
    log::warning(log::Area::Midi,
                 PLAT_LOG_TEXT("Log", "%1 MIDI messages from the keyboards were dropped: they came faster than "
                                      "they could be played"),
                 {std::to_string(dropped_)});
    dropped_ = 0;
    lastDropReport_ = now;
}

void MidiDevices::Thread::run()
{
    const MidiDevicesOptions& options = devices_.options_;
    if (options.useAlsa) {
        alsa_ = mididevices::AlsaClient::open({options.clientName, options.input, options.outputPort});
        devices_.alsaOpen_.store(alsa_ != nullptr, std::memory_order_release);
    }
    if (options.useJack)
        openJack();
    if (!alsa_ && !jack_) {
        log::info(log::Area::Midi, PLAT_LOG_TEXT("Log", "no MIDI system: neither the ALSA sequencer nor a JACK "
                                                        "server is there, so no MIDI keyboard is heard"));
    }
    // JACK's first poll told of its output already.
    if (alsa_ && alsa_->outputConnected())
        outputReached(true);
    else if (!options.outputPort.empty() && !devices_.outputConnected()) {
        log::warning(log::Area::Midi,
                     PLAT_LOG_TEXT("Log", "the MIDI output port %1 is not there: the built-in synthesizer plays "
                                          "until it appears"),
                     {options.outputPort});
    }
    // Without a server, its socket appearing says when to try again, so an
    // idle piano does not open a JACK client every few seconds for nothing.
    const std::unique_ptr<SocketWatch> jackWatch = options.useJack ? SocketWatch::make(jackSocketPath()) : nullptr;
    const auto jackRetry = std::chrono::milliseconds(jackWatch ? options.jackWatchedRetryMs : options.jackRetryMs);
    nextJackTry_ = Clock::now() + jackRetry;

    // The sequencer's descriptors stay the same while its client is open;
    // the socket's watch is looked at only while no JACK server is reached.
    std::vector<pollfd> fds{{devices_.stop_.descriptor(), POLLIN, 0}, {devices_.wake_.descriptor(), POLLIN, 0},
                            {-1, POLLIN, 0}};
    if (alsa_) {
        const std::vector<pollfd> more = alsa_->descriptors();
        fds.insert(fds.end(), more.begin(), more.end());
    }
    for (;;) {
        for (pollfd& fd : fds)
            fd.revents = 0;
        fds[2].fd = jackWatch && !jack_ ? jackWatch->fd() : -1;
        const Clock::time_point now = Clock::now();
        int timeout = -1;
        if (options.useJack && !jack_)
            timeout = static_cast<int>(
                std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(nextJackTry_ - now).count()));
        if (dropped_ > 0)
            timeout = timeout < 0 ? 1000 : std::min(timeout, 1000);
        (void)::poll(fds.data(), fds.size(), timeout);
        if (fds[0].revents & POLLIN)
            break;
        if (fds[1].revents & POLLIN)
            devices_.wake_.clear();
        if ((fds[2].revents & POLLIN) && jackWatch->appeared())
            nextJackTry_ = std::min(nextJackTry_, Clock::now() + kJackTryAfterSocket);
        if (alsa_) {
            alsa_->read(*this);
            ShortMessage message;
            while (devices_.alsaOut_.pop(message))
                (void)alsa_->send(message);
        }
        if (jack_ && !jack_->poll(*this)) {
            closeJack();
            log::info(log::Area::Midi, PLAT_LOG_TEXT("Log", "the JACK server ended: its MIDI keyboards are no "
                                                            "longer heard"));
            nextJackTry_ = Clock::now() + jackRetry;
        } else if (options.useJack && !jack_ && Clock::now() >= nextJackTry_) {
            openJack();
            if (jack_)
                log::info(log::Area::Midi, PLAT_LOG_TEXT("Log", "a JACK server runs now: its MIDI keyboards are heard"));
            nextJackTry_ = Clock::now() + jackRetry;
        }
        reportDrops(Clock::now());
    }
    // Nothing the keyboards started rings on after the piano.
    routing_.allGone(*this);
    alsa_.reset();
    closeJack();
}

MidiDevices::MidiDevices(MidiDevicesOptions options)
    : options_(std::move(options)), thread_(std::make_unique<Thread>(*this))
{
}

MidiDevices::~MidiDevices()
{
    if (worker_.joinable()) {
        stop_.ring();
        worker_.join();
    }
}

void MidiDevices::start()
{
    if (!worker_.joinable() && wake_.descriptor() >= 0 && stop_.descriptor() >= 0
        && (options_.input || !options_.outputPort.empty()))
        worker_ = std::thread([this] { thread_->run(); });
}

bool MidiDevices::takeKey(KeyEvent& event)
{
    if (keys_.pop(event))
        return true;
    // Told again about the next key: one that came between the look and
    // this is found by the second look. An exchange, so that the look
    // cannot pass it (a store may be passed by the loads after it, and a
    // key pushed meanwhile would then be neither found nor told of).
    (void)keysNotified_.exchange(false, std::memory_order_acq_rel);
    return keys_.pop(event);
}

bool MidiDevices::sendOut(ShortMessage message)
{
    switch (output_.load(std::memory_order_acquire)) {
    case Output::None: return false;
    case Output::Jack: (void)jackOut_.push(message); return true;
    case Output::Alsa:
        (void)alsaOut_.push(message);
        wake_.ring();
        return true;
    }
    return false;
}

bool MidiDevices::outputConnected() const
{
    return output_.load(std::memory_order_acquire) != Output::None;
}

}  // namespace plat
