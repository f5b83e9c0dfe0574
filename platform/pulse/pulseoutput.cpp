#include "platform/output/audiooutput.h"
#include "platform/output/backoff.h"
#include "platform/log/log.h"
#include "platform/realtime/bell.h"
#include "platform/realtime/rtpriority.h"
#include "platform/pulse/socketwatch.h"
#include "platform/pulse/soundserver.h"
#include "platform/pulse/streampolicy.h"
#include "platform/engine/synthengine.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

constexpr float kSilencePeak = 1.0e-4f;  // about -80 dB
// A new stream may begin in the middle of a song: its first milliseconds
// rise from silence instead of starting with a step.
constexpr double kFadeInSeconds = 0.005;
// A server's socket appears a moment before the server listens on it.
constexpr pa_usec_t kSocketSettleUsec = 50 * PA_USEC_PER_MSEC;
constexpr size_t kFrameBytes = 2 * sizeof(float);
// While the server does not ask for audio, the engine is rendered into
// nothing in chunks of this many frames.
constexpr int kSilentChunkFrames = 1024;

using stream::BufferPolicy;
using stream::Link;
using stream::StallClock;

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

    // Everything below runs on the mainloop's thread, with its lock held.
    static void onContextState(pa_context* c, void* self);
    static void onStreamState(pa_stream* s, void* self);
    static void onServerInfo(pa_context* c, const pa_server_info* info, void* self);
    static void onSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void onWrite(pa_stream* s, size_t nbytes, void* self);
    static void onUnderflow(pa_stream* s, void* self);
    static void onRetryTime(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);
    static void onSocketEvent(pa_mainloop_api* api, pa_io_event* e, int fd, pa_io_event_flags_t flags, void* self);
    static void onStallTime(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);
    static void onFirstTurn(pa_mainloop_api* api, void* self);
    static void onRequest(pa_mainloop_api* api, pa_io_event* e, int fd, pa_io_event_flags_t flags, void* self);

    // What the render, the server's underrun report and the other threads
    // need of the server. Posted with an atomic or and a ring of requestBell_,
    // never a lock; asked of the server by serveRequests(), on the main
    // loop's thread between periods.
    enum Request : unsigned {
        kResume = 1u << 0,  // wake(): a note or a song for a paused stream
        kPause = 1u << 1,   // the render found the sound over
        kResize = 1u << 2,  // the buffer was raised or lowered
    };
    void post(unsigned request);
    void serveRequests();

    void raisePriority(pid_t renderThread, const std::stop_token& stop);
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
    void resize(int usec);
    pa_buffer_attr bufferAttr(int usec) const;
    void render(pa_stream* s, size_t nbytes);
    size_t write(pa_stream* s, size_t nbytes);
    void renderInto(float* out, size_t frames);
    void pause();
    void watchForStall();
    void stallStep();

    ServerOutputOptions options_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    pa_context* timeBase_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retryTimer_ = nullptr;
    pa_io_event* socketEvent_ = nullptr;
    pa_time_event* stallTimer_ = nullptr;
    rt::Bell requestBell_;  // rung by post(), watched by the main loop
    pa_io_event* requestEvent_ = nullptr;
    std::atomic<unsigned> requests_{0};
    std::unique_ptr<SocketWatch> socketWatch_;
    Backoff backoff_;
    Link link_ = Link::Trying;
    bool everPlayed_ = false;
    SynthEngine* engine_ = nullptr;
    pa_sample_spec spec_{};
    std::string serverName_;
    std::string defaultSink_;
    double sinkRate_ = 0.0;
    BufferPolicy buffer_{BufferPolicy::kStartUsec, BufferPolicy::kMostUsec};

    // The first try's answer, waited for by serverRate() outside the mainloop.
    std::mutex firstMutex_;
    std::condition_variable firstDone_;
    bool firstTryOver_ = false;
    double firstRate_ = 0.0;

    // Read by wake() on any thread without a lock; written by the main
    // loop's thread only. corked_ is up from the moment the render decides
    // to pause, before the server hears of it, so that a note arriving then
    // always resumes the stream.
    std::atomic<bool> connected_{false};
    std::atomic<bool> corked_{true};
    std::atomic<long> underruns_{0};
    std::atomic<long> reconnects_{0};
    std::atomic<long long> bufferUsec_{0};

    // The audio: the write callback and the requests it posts, on the main loop's thread.
    long idleFrames_ = 0;
    long fadeFrames_ = 0;
    long fadeTotal_ = 0;
    // While the server does not ask for audio: the engine is rendered into
    // this, made at start() so the stall costs no allocation.
    std::vector<float> scratch_;
    StallClock stall_;

    pid_t renderThread_ = 0;   // the mainloop's thread, where the audio is rendered
    std::jthread prioritizer_;  // asks for that thread's real-time priority, then ends
};

PulseOutput::~PulseOutput()
{
    // Before the thread it raises ends, so its id is not another's by then.
    // A bus that does not answer is not waited for at the end.
    prioritizer_.request_stop();
    if (prioritizer_.joinable())
        prioritizer_.join();
    if (!mainloop_)
        return;
    {
        Lock lock(mainloop_);
        dropConnection();
        if (retryTimer_)
            api_->time_free(retryTimer_);
        if (stallTimer_)
            api_->time_free(stallTimer_);
        if (socketEvent_)
            api_->io_free(socketEvent_);
        if (requestEvent_)
            api_->io_free(requestEvent_);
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
    stallTimer_ = pa_context_rttime_new(timeBase_, PA_USEC_INVALID, onStallTime, this);
    if (!retryTimer_ || !stallTimer_)
        return fail(ErrorKind::NoAudio, "cannot create a PulseAudio timer");
    if (requestBell_.descriptor() < 0)
        return fail(ErrorKind::NoAudio, "cannot create the sound stream's request descriptor");
    requestEvent_ = api_->io_new(api_, requestBell_.descriptor(), PA_IO_EVENT_INPUT, onRequest, this);
    if (!requestEvent_)
        return fail(ErrorKind::NoAudio, "cannot watch the sound stream's request descriptor");
    if (pa_threaded_mainloop_start(mainloop_) < 0)
        return fail(ErrorKind::NoAudio, "cannot start the PulseAudio main loop");
    Lock lock(mainloop_);
    pa_mainloop_api_once(api_, onFirstTurn, this);
    while (renderThread_ == 0)
        pa_threaded_mainloop_wait(mainloop_);
    // The bus may take a moment to answer; the sound does not wait for it.
    prioritizer_ = std::jthread([this, tid = renderThread_](std::stop_token stop) { raisePriority(tid, stop); });
    socketWatch_ = SocketWatch::make(pulseSocketPath(processEnvironment()));
    if (socketWatch_)
        socketEvent_ = api_->io_new(api_, socketWatch_->fd(), PA_IO_EVENT_INPUT, onSocketEvent, this);
    tryConnect();
    return {};
}

void PulseOutput::onFirstTurn(pa_mainloop_api*, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    self->renderThread_ = gettid();
    pa_threaded_mainloop_signal(self->mainloop_, 0);
}

void PulseOutput::raisePriority(pid_t renderThread, const std::stop_token& stop)
{
    const rt::Outcome outcome = rt::raiseToRealtime(renderThread, rt::kWantedPriority, {}, stop);
    // Given up because the output ends: nothing to tell.
    if (stop.stop_requested())
        return;
    const std::string priority = std::to_string(outcome.priority);
    switch (outcome.route) {
    case rt::Route::Direct:
        log::debug(log::Area::Sound, PLAT_LOG_TEXT("Log", "the sound is rendered at real-time priority %1"),
                   {priority});
        break;
    case rt::Route::RealtimeKit:
        log::debug(log::Area::Sound,
                   PLAT_LOG_TEXT("Log", "the sound is rendered at real-time priority %1, granted by RealtimeKit"),
                   {priority});
        break;
    case rt::Route::None:
        log::info(log::Area::Sound,
                  PLAT_LOG_TEXT("Log", "the sound is rendered at normal priority, so a busy machine may make it "
                                       "click (%1)"),
                  {outcome.why});
        break;
    }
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
    if (!self->socketWatch_->appeared() || !stream::socketBringsTryForward(self->link_))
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
    buffer_ = BufferPolicy(latencyUsec, options_.maxLatencyUsec);
    bufferUsec_ = latencyUsec;
    spec_.format = PA_SAMPLE_FLOAT32LE;
    spec_.rate = static_cast<uint32_t>(engine.sampleRate());
    spec_.channels = 2;
    fadeTotal_ = std::max(1L, std::lround(engine.sampleRate() * kFadeInSeconds));
    scratch_.assign(2 * kSilentChunkFrames, 0.0f);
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
    // The old stream and context are let go at the next try, not here: this
    // runs inside their own callbacks.
    const stream::AfterLoss next = stream::afterLoss(link_);
    link_ = next.link;
    setConnected(false);
    if (next.timeNextTry)
        scheduleTry(static_cast<pa_usec_t>(backoff_.next().count()) * PA_USEC_PER_MSEC);
}

void PulseOutput::setConnected(bool connected)
{
    if (connected_.exchange(connected) == connected)
        return;
    if (!connected) {
        corked_ = true;
        watchForStall();
    }
    if (options_.onConnectionChange)
        options_.onConnectionChange();
}

void PulseOutput::wake()
{
    // The note (or song) that calls this is in the engine already. Either
    // the render's last look at the engine saw it and does not pause, or
    // the render's pause, made before that look, is seen here: the fence
    // pairs with the one in pause().
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (connected_.load(std::memory_order_relaxed) && corked_.load(std::memory_order_relaxed))
        post(kResume);
}

void PulseOutput::post(unsigned request)
{
    // Whoever finds no request pending rings; the others' requests are
    // served with that one.
    if (requests_.fetch_or(request, std::memory_order_acq_rel) == 0)
        requestBell_.ring();
}

void PulseOutput::onRequest(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* p)
{
    static_cast<PulseOutput*>(p)->serveRequests();
}

// Between periods, on the main loop's thread: the only place the stream asks
// the server for anything while it plays.
void PulseOutput::serveRequests()
{
    // The requests are in the word; the bell only said there are some.
    requestBell_.clear();
    const unsigned requests = requests_.exchange(0, std::memory_order_acq_rel);
    if (link_ != Link::Playing || !stream_)
        return;  // a new stream starts corked, at the buffer stored last
    if (requests & kResize) {
        const pa_buffer_attr attr = bufferAttr(buffer_.current());
        if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr))
            pa_operation_unref(op);
    }
    // A note that came after the render paused is served right after the
    // pause: the stream is corked and resumed at once, as it always was.
    if (requests & kPause) {
        if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr))
            pa_operation_unref(op);
        if (options_.onPause)
            options_.onPause();
    }
    if ((requests & kResume) && corked_) {
        // The buffer still holds the silence rendered before the pause, and
        // the server would play all of it before this note: it is dropped,
        // and the server asks for a full buffer at once, rendered then with
        // the note in it. Nothing is written ahead of that request: a server
        // that hangs right now would play such audio only once it runs
        // again, late.
        if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr))
            pa_operation_unref(op);
        uncork();
    }
}

void PulseOutput::uncork()
{
    corked_ = false;
    idleFrames_ = 0;
    if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr))
        pa_operation_unref(op);
    stall_.asked(pa_rtclock_now());
    watchForStall();
}

// The render found the sound over: the stream counts as paused from here
// on, and the server is asked to cork it between periods.
void PulseOutput::pause()
{
    corked_.store(true, std::memory_order_relaxed);
    // Pairs with wake()'s fence: a note the engine took before this look
    // keeps the stream playing, one after it finds corked_ up and resumes it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!engine_->isIdle()) {
        corked_.store(false, std::memory_order_relaxed);
        return;
    }
    idleFrames_ = 0;
    watchForStall();
    post(kPause);
}

// While the stream plays, a look is due when the server should have asked
// for audio by then; while it is paused or lost, none.
void PulseOutput::watchForStall()
{
    const bool playing = link_ == Link::Playing && !corked_;
    if (!playing)
        stall_.stop();
    pa_context_rttime_restart(timeBase_, stallTimer_, playing ? stall_.checkAt() : PA_USEC_INVALID);
}

void PulseOutput::onStallTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* p)
{
    static_cast<PulseOutput*>(p)->stallStep();
}

void PulseOutput::stallStep()
{
    if (link_ != Link::Playing || corked_)
        return;
    const pa_usec_t span = stall_.silentSpan(pa_rtclock_now(), static_cast<pa_usec_t>(bufferUsec_.load()));
    auto frames = static_cast<size_t>(span * spec_.rate / PA_USEC_PER_SEC);
    while (frames > 0) {
        const size_t n = std::min<size_t>(frames, kSilentChunkFrames);
        renderInto(scratch_.data(), n);
        frames -= n;
    }
    // A stall long enough for the sound to end pauses the stream as silence
    // does; the server learns of it when it runs again.
    if (stream::pauseDue(idleFrames_, spec_.rate, engine_->isIdle())) {
        pause();
        if (corked_)
            return;
    }
    watchForStall();
}

// The size is stored at once, for the supervisor's log line and the next
// stream; the server is asked for it between periods.
void PulseOutput::resize(int usec)
{
    bufferUsec_ = usec;
    post(kResize);
}

void PulseOutput::onUnderflow(pa_stream*, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    ++self->underruns_;
    if (self->buffer_.underrun(pa_rtclock_now()))
        self->resize(self->buffer_.current());
}

void PulseOutput::onWrite(pa_stream* s, size_t nbytes, void* p)
{
    static_cast<PulseOutput*>(p)->render(s, nbytes);
}

void PulseOutput::renderInto(float* out, size_t frames)
{
    engine_->renderInterleaved(out, static_cast<int>(frames));
    for (size_t f = 0; f < frames && fadeFrames_ > 0; ++f, --fadeFrames_) {
        const float gain = static_cast<float>(fadeTotal_ - fadeFrames_) / static_cast<float>(fadeTotal_);
        out[2 * f] *= gain;
        out[2 * f + 1] *= gain;
    }
    float peak = 0.0f;
    for (size_t i = 0; i < frames * 2; ++i)
        peak = std::max(peak, std::fabs(out[i]));
    if (peak < kSilencePeak)
        idleFrames_ += static_cast<long>(frames);
    else
        idleFrames_ = 0;
}

size_t PulseOutput::write(pa_stream* s, size_t nbytes)
{
    size_t rendered = 0;
    while (nbytes >= kFrameBytes) {
        void* data = nullptr;
        size_t n = nbytes;
        if (pa_stream_begin_write(s, &data, &n) < 0 || !data || n < kFrameBytes)
            break;
        const size_t frames = n / kFrameBytes;
        n = frames * kFrameBytes;
        renderInto(static_cast<float*>(data), frames);
        pa_stream_write(s, data, n, nullptr, 0, PA_SEEK_RELATIVE);
        nbytes -= n;
        rendered += frames;
    }
    return rendered;
}

void PulseOutput::render(pa_stream* s, size_t nbytes)
{
    if (!corked_) {
        const pa_usec_t now = pa_rtclock_now();
        if (stall_.asked(now))
            buffer_.stallEnded(now);
        watchForStall();
    }
    const size_t rendered = write(s, nbytes);
    if (!corked_ && buffer_.played(static_cast<double>(rendered) / spec_.rate))
        resize(buffer_.current());
    if (!corked_ && stream::pauseDue(idleFrames_, spec_.rate, engine_->isIdle()))
        pause();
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
