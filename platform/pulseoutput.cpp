#include "platform/audiooutput.h"
#include "platform/backoff.h"
#include "platform/soundserver.h"
#include "platform/synthengine.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace plat {
namespace {

// After this much silence with nothing playing, the stream is corked so an
// idle program costs no CPU; the next note uncorks it.
constexpr double kIdleSecondsBeforePause = 0.3;
constexpr float kSilencePeak = 1.0e-4f;  // about -80 dB
// A new stream may begin in the middle of a song: its first milliseconds
// rise from silence instead of starting with a step.
constexpr double kFadeInSeconds = 0.005;
// A server's socket appears a moment before the server listens on it.
constexpr pa_usec_t kSocketSettleUsec = 50 * PA_USEC_PER_MSEC;
// Underruns raise the buffer by this much each. One starved moment is often
// reported twice, so raises are kept apart.
constexpr int kLatencyStepUsec = 2000;
constexpr pa_usec_t kRaiseSpacingUsec = 250 * PA_USEC_PER_MSEC;
// Sounding time without an underrun after which the buffer comes one step
// down again: a nightly update must not leave the keys slow for good.
constexpr double kCalmSecondsBeforeLowering = 600.0;
constexpr size_t kFrameBytes = 2 * sizeof(float);

// A few milliseconds of buffer leave no slack when the other core is busy,
// so the thread that renders asks for real-time scheduling, or at least a
// better nice value; where neither is allowed it runs as it is.
void raiseAudioThreadPriority()
{
    sched_param param{};
    param.sched_priority = std::min(10, sched_get_priority_max(SCHED_FIFO));
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -11);
}

// Tells when the server's socket is created, so that a server that comes
// back is reached at once and not only at the next try of the backoff. The
// socket's directory is watched, or its parent while the directory itself
// is missing.
class SocketWatch {
public:
    static std::unique_ptr<SocketWatch> make(const std::string& socketPath)
    {
        const std::size_t slash = socketPath.rfind('/');
        if (socketPath.empty() || slash == std::string::npos || slash == 0)
            return nullptr;
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
            return nullptr;
        std::unique_ptr<SocketWatch> watch(new SocketWatch(fd, socketPath.substr(0, slash), socketPath.substr(slash + 1)));
        if (!watch->watchDirectory() && !watch->watchParent())
            return nullptr;
        return watch;
    }
    ~SocketWatch() { ::close(fd_); }
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    int fd() const { return fd_; }

    // Reads what happened since the last call; true when the socket, or
    // the directory that will hold it, appeared.
    bool appeared()
    {
        bool seen = false;
        alignas(inotify_event) std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                const std::string name = e->len > 0 ? std::string(e->name) : std::string();
                if (e->wd == directoryWatch_ && name == socketName_)
                    seen = true;
                if (e->wd == parentWatch_ && name == directoryName_ && watchDirectory())
                    seen = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return seen;
    }

private:
    SocketWatch(int fd, std::string directory, std::string socketName)
        : fd_(fd), directory_(std::move(directory)), socketName_(std::move(socketName))
    {
        const std::size_t slash = directory_.rfind('/');
        parent_ = slash == 0 ? "/" : directory_.substr(0, slash);
        directoryName_ = directory_.substr(slash + 1);
    }
    bool watchDirectory()
    {
        directoryWatch_ = inotify_add_watch(fd_, directory_.c_str(), IN_CREATE | IN_MOVED_TO);
        return directoryWatch_ >= 0;
    }
    bool watchParent()
    {
        parentWatch_ = inotify_add_watch(fd_, parent_.c_str(), IN_CREATE | IN_MOVED_TO);
        return parentWatch_ >= 0;
    }

    int fd_;
    std::string directory_;
    std::string socketName_;
    std::string parent_;
    std::string directoryName_;
    int directoryWatch_ = -1;
    int parentWatch_ = -1;
};

class PulseOutput final : public ServerOutput {
public:
    explicit PulseOutput(ServerOutputOptions options) : options_(std::move(options)) {}
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    Status begin();

    double serverRate(std::chrono::milliseconds timeout) override;
    void wake() override;
    long reconnects() const override { return reconnects_.load(); }
    Status start(SynthEngine& engine, int latencyUsec) override;
    bool connected() const override { return connected_.load(); }
    std::string describe() const override;
    long long latencyUsec() const override;
    long long bufferUsec() const override { return bufferUsec_.load(); }
    long underruns() const override { return underruns_.load(); }
    bool paused() const override { return corked_.load(); }

private:
    class Lock {
    public:
        explicit Lock(pa_threaded_mainloop* m) : m_(m) { pa_threaded_mainloop_lock(m_); }
        ~Lock() { pa_threaded_mainloop_unlock(m_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_;
    };

    // Where the connection stands; changed on the mainloop's thread only.
    enum class Link {
        Trying,   // a context is connecting, the next try is already timed
        Ready,    // the server answered; the stream is being made (the next
                  // try stays timed until it plays)
        Playing,  // the stream is up (corked or not)
        Waiting,  // the server went away; the next try is timed
    };

    // Everything below runs on the mainloop's thread, with its lock held.
    static void onContextState(pa_context* c, void* self);
    static void onStreamState(pa_stream* s, void* self);
    static void onServerInfo(pa_context* c, const pa_server_info* info, void* self);
    static void onSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void onWrite(pa_stream* s, size_t nbytes, void* self);
    static void onUnderflow(pa_stream* s, void* self);
    static void onRetryTime(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);
    static void onSocketEvent(pa_mainloop_api* api, pa_io_event* e, int fd, pa_io_event_flags_t flags, void* self);

    void tryConnect();
    void dropConnection();
    void scheduleTry(pa_usec_t fromNow);
    void serverAnswered();
    void firstTryOver();
    void createStream();
    void streamReady();
    void lost();
    void setConnected(bool connected);
    void uncork();
    void setBuffer(int usec);
    pa_buffer_attr bufferAttr(int usec) const;
    void render(pa_stream* s, size_t nbytes);
    size_t write(pa_stream* s, size_t nbytes, pa_seek_mode_t seek);

    ServerOutputOptions options_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    pa_context* timeBase_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retryTimer_ = nullptr;
    pa_io_event* socketEvent_ = nullptr;
    std::unique_ptr<SocketWatch> socketWatch_;
    Backoff backoff_;
    Link link_ = Link::Trying;
    bool everPlayed_ = false;
    SynthEngine* engine_ = nullptr;
    pa_sample_spec spec_{};
    int baseLatencyUsec_ = 8000;
    std::string serverName_;
    std::string defaultSink_;
    double sinkRate_ = 0.0;
    pa_usec_t lastRaise_ = 0;

    // The first try's answer, waited for by serverRate() outside the mainloop.
    std::mutex firstMutex_;
    std::condition_variable firstDone_;
    bool firstTryOver_ = false;
    double firstRate_ = 0.0;

    std::atomic<bool> connected_{false};
    std::atomic<bool> corked_{true};
    std::atomic<long> underruns_{0};
    std::atomic<long> reconnects_{0};
    std::atomic<long long> bufferUsec_{0};

    // The audio: the write callback, and wake() when it resumes the stream (both with the mainloop lock).
    long idleFrames_ = 0;
    long fadeFrames_ = 0;
    long fadeTotal_ = 0;
    double calmFrames_ = 0.0;
    bool priorityRaised_ = false;
};

PulseOutput::~PulseOutput()
{
    if (!mainloop_)
        return;
    {
        Lock lock(mainloop_);
        dropConnection();
        if (retryTimer_)
            api_->time_free(retryTimer_);
        if (socketEvent_)
            api_->io_free(socketEvent_);
        if (timeBase_)
            pa_context_unref(timeBase_);
    }
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

Status PulseOutput::begin()
{
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_)
        return fail(ErrorKind::NoAudio, "cannot create the PulseAudio main loop");
    api_ = pa_threaded_mainloop_get_api(mainloop_);
    // A context that never connects, kept to time the tries on the
    // monotonic clock: they must not move when the wall clock is set.
    timeBase_ = pa_context_new(api_, options_.clientName.c_str());
    if (!timeBase_)
        return fail(ErrorKind::NoAudio, "cannot create a PulseAudio context");
    retryTimer_ = pa_context_rttime_new(timeBase_, PA_USEC_INVALID, onRetryTime, this);
    if (!retryTimer_)
        return fail(ErrorKind::NoAudio, "cannot create a PulseAudio timer");
    if (pa_threaded_mainloop_start(mainloop_) < 0)
        return fail(ErrorKind::NoAudio, "cannot start the PulseAudio main loop");
    Lock lock(mainloop_);
    socketWatch_ = SocketWatch::make(pulseSocketPath(processEnvironment()));
    if (socketWatch_)
        socketEvent_ = api_->io_new(api_, socketWatch_->fd(), PA_IO_EVENT_INPUT, onSocketEvent, this);
    tryConnect();
    return {};
}

double PulseOutput::serverRate(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(firstMutex_);
    firstDone_.wait_for(lock, timeout, [this] { return firstTryOver_; });
    return firstRate_;
}

void PulseOutput::firstTryOver()
{
    std::lock_guard lock(firstMutex_);
    if (firstTryOver_)
        return;
    firstTryOver_ = true;
    firstRate_ = sinkRate_;
    firstDone_.notify_all();
}

void PulseOutput::tryConnect()
{
    dropConnection();
    link_ = Link::Trying;
    // The next try is timed before this one starts: a server that hangs half
    // way, or a client library that waits for a server to appear, is then
    // given up on and tried afresh.
    scheduleTry(static_cast<pa_usec_t>(backoff_.next().count()) * PA_USEC_PER_MSEC);
    context_ = pa_context_new(api_, options_.clientName.c_str());
    if (!context_)
        return;
    pa_context_set_state_callback(context_, onContextState, this);
    // The first try answers at once, so the start need not wait for a missing
    // server; later ones wait for the server to appear where the client
    // library can tell (over D-Bus), as well as being retried on our side.
    // Never spawn a server: one that is starting must find the card free.
    auto flags = PA_CONTEXT_NOAUTOSPAWN;
    {
        std::lock_guard lock(firstMutex_);
        if (firstTryOver_)
            flags = static_cast<pa_context_flags_t>(flags | PA_CONTEXT_NOFAIL);
    }
    if (pa_context_connect(context_, nullptr, flags, nullptr) < 0)
        firstTryOver();
}

void PulseOutput::scheduleTry(pa_usec_t fromNow)
{
    pa_context_rttime_restart(timeBase_, retryTimer_, pa_rtclock_now() + fromNow);
}

void PulseOutput::dropConnection()
{
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    setConnected(false);
}

void PulseOutput::onRetryTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* p)
{
    static_cast<PulseOutput*>(p)->tryConnect();
}

void PulseOutput::onSocketEvent(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    if (!self->socketWatch_->appeared())
        return;
    if (self->link_ == Link::Ready || self->link_ == Link::Playing)
        return;
    self->backoff_.reset();
    self->scheduleTry(kSocketSettleUsec);
}

void PulseOutput::onContextState(pa_context* c, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        self->serverAnswered();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->firstTryOver();
        self->lost();
        break;
    default:
        break;
    }
}

void PulseOutput::serverAnswered()
{
    link_ = Link::Ready;
    if (pa_operation* op = pa_context_get_server_info(context_, onServerInfo, this))
        pa_operation_unref(op);
    else
        lost();
}

void PulseOutput::onServerInfo(pa_context* c, const pa_server_info* info, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    if (info) {
        self->sinkRate_ = info->sample_spec.rate;
        self->serverName_ = info->server_name ? info->server_name : "";
        self->defaultSink_ = info->default_sink_name ? info->default_sink_name : "";
    }
    // The sink's own rate, not the server's default: then nothing resamples.
    if (!self->defaultSink_.empty()) {
        if (pa_operation* op = pa_context_get_sink_info_by_name(c, self->defaultSink_.c_str(), onSinkInfo, self)) {
            pa_operation_unref(op);
            return;
        }
    }
    onSinkInfo(c, nullptr, 1, p);
}

void PulseOutput::onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    if (!eol && info && info->sample_spec.rate > 0)
        self->sinkRate_ = info->sample_spec.rate;
    if (!eol)
        return;
    self->firstTryOver();
    if (self->engine_)
        self->createStream();
}

Status PulseOutput::start(SynthEngine& engine, int latencyUsec)
{
    Lock lock(mainloop_);
    engine_ = &engine;
    baseLatencyUsec_ = latencyUsec;
    bufferUsec_ = latencyUsec;
    spec_.format = PA_SAMPLE_FLOAT32LE;
    spec_.rate = static_cast<uint32_t>(engine.sampleRate());
    spec_.channels = 2;
    fadeTotal_ = std::max(1L, std::lround(engine.sampleRate() * kFadeInSeconds));
    if (link_ == Link::Ready && !stream_)
        createStream();
    return {};
}

pa_buffer_attr PulseOutput::bufferAttr(int usec) const
{
    const auto u = static_cast<pa_usec_t>(usec);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(u, &spec_));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(u / 4, &spec_));
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
}

void PulseOutput::createStream()
{
    if (stream_ || !context_)
        return;
    stream_ = pa_stream_new(context_, "Keyboard", &spec_, nullptr);
    if (!stream_) {
        lost();
        return;
    }
    pa_stream_set_state_callback(stream_, onStreamState, this);
    pa_stream_set_write_callback(stream_, onWrite, this);
    pa_stream_set_underflow_callback(stream_, onUnderflow, this);
    const pa_buffer_attr attr = bufferAttr(static_cast<int>(bufferUsec_.load()));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE
                                                      | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_START_CORKED);
    corked_ = true;
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
        lost();
}

void PulseOutput::onStreamState(pa_stream* s, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        self->streamReady();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        self->lost();
        break;
    default:
        break;
    }
}

void PulseOutput::streamReady()
{
    link_ = Link::Playing;
    // Only a stream that plays resets the waits: a server that answers but
    // cannot take a stream (no sink) is not asked twice a second for days.
    backoff_.reset();
    pa_context_rttime_restart(timeBase_, retryTimer_, PA_USEC_INVALID);
    if (everPlayed_)
        ++reconnects_;
    everPlayed_ = true;
    idleFrames_ = 0;
    fadeFrames_ = fadeTotal_;
    setConnected(true);
    // A song that was playing when the server went away goes on at once.
    if (!engine_->isIdle())
        uncork();
}

void PulseOutput::lost()
{
    if (link_ == Link::Waiting || link_ == Link::Trying) {
        setConnected(false);
        return;  // the next try is timed already
    }
    // The old stream and context are let go at the next try, not here: this
    // runs inside their own callbacks.
    link_ = Link::Waiting;
    setConnected(false);
    scheduleTry(static_cast<pa_usec_t>(backoff_.next().count()) * PA_USEC_PER_MSEC);
}

void PulseOutput::setConnected(bool connected)
{
    if (connected_.exchange(connected) == connected)
        return;
    if (!connected)
        corked_ = true;
    if (options_.onConnectionChange)
        options_.onConnectionChange();
}

void PulseOutput::wake()
{
    Lock lock(mainloop_);
    if (link_ != Link::Playing || !corked_)
        return;
    // The buffer still holds the silence rendered before the pause, and the
    // server would play all of it before this note. Fresh audio written from
    // where the server reads next replaces it: the note is heard a buffer
    // sooner, and the stream resumes with a full buffer it rendered just now.
    if (const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream_))
        write(stream_, attr->tlength, PA_SEEK_RELATIVE_ON_READ);
    uncork();
}

void PulseOutput::uncork()
{
    corked_ = false;
    idleFrames_ = 0;
    if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseOutput::setBuffer(int usec)
{
    bufferUsec_ = usec;
    const pa_buffer_attr attr = bufferAttr(usec);
    if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseOutput::onUnderflow(pa_stream*, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    ++self->underruns_;
    self->calmFrames_ = 0.0;
    // A busy or slow machine: more buffer rather than a click every so often.
    const pa_usec_t now = pa_rtclock_now();
    const int current = static_cast<int>(self->bufferUsec_.load());
    if (current >= self->options_.maxLatencyUsec || now - self->lastRaise_ < kRaiseSpacingUsec)
        return;
    self->lastRaise_ = now;
    self->setBuffer(std::min(self->options_.maxLatencyUsec, current + kLatencyStepUsec));
}

void PulseOutput::onWrite(pa_stream* s, size_t nbytes, void* p)
{
    static_cast<PulseOutput*>(p)->render(s, nbytes);
}

size_t PulseOutput::write(pa_stream* s, size_t nbytes, pa_seek_mode_t seek)
{
    float peak = 0.0f;
    size_t rendered = 0;
    while (nbytes >= kFrameBytes) {
        void* data = nullptr;
        size_t n = nbytes;
        if (pa_stream_begin_write(s, &data, &n) < 0 || !data || n < kFrameBytes)
            break;
        const size_t frames = n / kFrameBytes;
        n = frames * kFrameBytes;
        auto* out = static_cast<float*>(data);
        engine_->renderInterleaved(out, static_cast<int>(frames));
        for (size_t f = 0; f < frames && fadeFrames_ > 0; ++f, --fadeFrames_) {
            const float gain = static_cast<float>(fadeTotal_ - fadeFrames_) / static_cast<float>(fadeTotal_);
            out[2 * f] *= gain;
            out[2 * f + 1] *= gain;
        }
        for (size_t i = 0; i < frames * 2; ++i)
            peak = std::max(peak, std::fabs(out[i]));
        pa_stream_write(s, data, n, nullptr, 0, rendered == 0 ? seek : PA_SEEK_RELATIVE);
        nbytes -= n;
        rendered += frames;
        if (peak < kSilencePeak)
            idleFrames_ += static_cast<long>(frames);
        else
            idleFrames_ = 0;
    }
    return rendered;
}

void PulseOutput::render(pa_stream* s, size_t nbytes)
{
    if (!priorityRaised_) {
        priorityRaised_ = true;
        raiseAudioThreadPriority();
    }
    const size_t rendered = write(s, nbytes, PA_SEEK_RELATIVE);
    if (!corked_) {
        calmFrames_ += static_cast<double>(rendered);
        const int current = static_cast<int>(bufferUsec_.load());
        if (current > baseLatencyUsec_ && calmFrames_ > kCalmSecondsBeforeLowering * spec_.rate) {
            calmFrames_ = 0.0;
            setBuffer(std::max(baseLatencyUsec_, current - kLatencyStepUsec));
        }
    }
    // The mainloop lock is held here, so a note that arrives now waits in
    // wake() and uncorks right after this cork.
    if (idleFrames_ > static_cast<long>(spec_.rate * kIdleSecondsBeforePause) && engine_->isIdle()) {
        idleFrames_ = 0;
        corked_ = true;
        if (pa_operation* op = pa_stream_cork(s, 1, nullptr, nullptr))
            pa_operation_unref(op);
        if (options_.onPause)
            options_.onPause();
    }
}

std::string PulseOutput::describe() const
{
    Lock lock(mainloop_);
    if (link_ != Link::Playing)
        return "PulseAudio stream, waiting for a server";
    return "PulseAudio stream on " + serverName_ + " at " + std::to_string(spec_.rate) + " Hz";
}

long long PulseOutput::latencyUsec() const
{
    Lock lock(mainloop_);
    if (link_ != Link::Playing || !stream_)
        return -1;
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &usec, &negative) < 0)
        return -1;
    return negative ? -static_cast<long long>(usec) : static_cast<long long>(usec);
}

}  // namespace

Result<std::unique_ptr<ServerOutput>> makePulseOutput(ServerOutputOptions options)
{
    auto out = std::make_unique<PulseOutput>(std::move(options));
    if (Status begun = out->begin(); !begun)
        return begun.error();
    return std::unique_ptr<ServerOutput>(std::move(out));
}

}  // namespace plat
