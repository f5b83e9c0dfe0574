#include "platform/audiooutput.h"
#include "platform/synthengine.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace plat {
namespace {

// After this much silence with nothing playing, the stream is corked so an
// idle program costs no CPU; the next note uncorks it.
constexpr double kIdleSecondsBeforePause = 0.3;
constexpr float kSilencePeak = 1.0e-4f;  // about -80 dB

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

class PulseOutput final : public AudioOutput {
public:
    ~PulseOutput() override;

    Status connect(const std::string& clientName);
    double preferredSampleRate() const override { return serverRate_; }
    Status start(SynthEngine& engine, int latencyUsec) override;
    bool alive() const override { return alive_.load(); }
    std::string describe() const override;
    long long latencyUsec() const override;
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

    static void onContextState(pa_context* c, void* self);
    static void onStreamState(pa_stream* s, void* self);
    static void onServerInfo(pa_context* c, const pa_server_info* info, void* self);
    static void onSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void onWrite(pa_stream* s, size_t nbytes, void* self);
    static void onUnderflow(pa_stream* s, void* self);

    void wake();
    void waitFor(pa_operation* op);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    SynthEngine* engine_ = nullptr;
    double serverRate_ = 0.0;
    std::string serverName_;
    std::string defaultSink_;
    std::atomic<bool> alive_{false};
    std::atomic<bool> corked_{true};
    std::atomic<long> underruns_{0};
    long idleFrames_ = 0;  // audio thread only
    bool priorityRaised_ = false;  // audio thread only
};

PulseOutput::~PulseOutput()
{
    if (engine_)
        engine_->setWakeHandler({});
    if (!mainloop_)
        return;
    {
        Lock lock(mainloop_);
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

void PulseOutput::onContextState(pa_context* c, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->alive_ = false;
        [[fallthrough]];
    case PA_CONTEXT_READY:
        pa_threaded_mainloop_signal(self->mainloop_, 0);
        break;
    default:
        break;
    }
}

void PulseOutput::onStreamState(pa_stream* s, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        self->alive_ = false;
        [[fallthrough]];
    case PA_STREAM_READY:
        pa_threaded_mainloop_signal(self->mainloop_, 0);
        break;
    default:
        break;
    }
}

void PulseOutput::onServerInfo(pa_context*, const pa_server_info* info, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    if (info) {
        self->serverRate_ = info->sample_spec.rate;
        self->serverName_ = info->server_name ? info->server_name : "";
        self->defaultSink_ = info->default_sink_name ? info->default_sink_name : "";
    }
    pa_threaded_mainloop_signal(self->mainloop_, 0);
}

void PulseOutput::onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    if (!eol && info && info->sample_spec.rate > 0)
        self->serverRate_ = info->sample_spec.rate;
    pa_threaded_mainloop_signal(self->mainloop_, 0);
}

void PulseOutput::onUnderflow(pa_stream*, void* p)
{
    ++static_cast<PulseOutput*>(p)->underruns_;
}

void PulseOutput::onWrite(pa_stream* s, size_t nbytes, void* p)
{
    auto* self = static_cast<PulseOutput*>(p);
    if (!self->priorityRaised_) {
        self->priorityRaised_ = true;
        raiseAudioThreadPriority();
    }
    constexpr size_t frameBytes = 2 * sizeof(float);
    float peak = 0.0f;
    while (nbytes >= frameBytes) {
        void* data = nullptr;
        size_t n = nbytes;
        if (pa_stream_begin_write(s, &data, &n) < 0 || !data || n < frameBytes)
            break;
        const size_t frames = n / frameBytes;
        n = frames * frameBytes;
        auto* out = static_cast<float*>(data);
        self->engine_->renderInterleaved(out, static_cast<int>(frames));
        for (size_t i = 0; i < frames * 2; ++i)
            peak = std::max(peak, std::fabs(out[i]));
        pa_stream_write(s, data, n, nullptr, 0, PA_SEEK_RELATIVE);
        nbytes -= n;
        if (peak < kSilencePeak)
            self->idleFrames_ += static_cast<long>(frames);
        else
            self->idleFrames_ = 0;
    }
    // The mainloop lock is held here, so a note that arrives now waits in
    // wake() and uncorks right after this cork.
    if (self->idleFrames_ > static_cast<long>(self->serverRate_ * kIdleSecondsBeforePause)
        && self->engine_->isIdle()) {
        self->idleFrames_ = 0;
        self->corked_ = true;
        if (pa_operation* op = pa_stream_cork(s, 1, nullptr, nullptr))
            pa_operation_unref(op);
    }
}

void PulseOutput::wake()
{
    if (!alive_)
        return;
    Lock lock(mainloop_);
    if (!corked_ || !stream_)
        return;
    corked_ = false;
    idleFrames_ = 0;
    if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseOutput::waitFor(pa_operation* op)
{
    if (!op)
        return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && alive_)
        pa_threaded_mainloop_wait(mainloop_);
    pa_operation_unref(op);
}

Status PulseOutput::connect(const std::string& clientName)
{
    const auto fail = [](const std::string& why) { return plat::fail(ErrorKind::NoAudio, why); };
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_)
        return fail("cannot create the PulseAudio main loop");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), clientName.c_str());
    if (!context_)
        return fail("cannot create a PulseAudio context");
    pa_context_set_state_callback(context_, onContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(std::string("no PulseAudio or PipeWire server: ") + pa_strerror(pa_context_errno(context_)));
    if (pa_threaded_mainloop_start(mainloop_) < 0)
        return fail("cannot start the PulseAudio main loop");

    Lock lock(mainloop_);
    alive_ = true;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return fail(std::string("no PulseAudio or PipeWire server: ")
                        + pa_strerror(pa_context_errno(context_)));
        pa_threaded_mainloop_wait(mainloop_);
    }
    waitFor(pa_context_get_server_info(context_, onServerInfo, this));
    // The sink's own rate, not the server's default: then nothing resamples.
    if (!defaultSink_.empty())
        waitFor(pa_context_get_sink_info_by_name(context_, defaultSink_.c_str(), onSinkInfo, this));
    if (serverRate_ <= 0)
        serverRate_ = 48000;
    return {};
}

Status PulseOutput::start(SynthEngine& engine, int latencyUsec)
{
    const auto fail = [](const std::string& why) { return plat::fail(ErrorKind::NoAudio, why); };
    engine_ = &engine;
    {
        Lock lock(mainloop_);
        pa_sample_spec format{};
        format.format = PA_SAMPLE_FLOAT32LE;
        format.rate = static_cast<uint32_t>(engine.sampleRate());
        format.channels = 2;
        stream_ = pa_stream_new(context_, "Keyboard", &format, nullptr);
        if (!stream_)
            return fail("cannot create a PulseAudio stream");
        pa_stream_set_state_callback(stream_, onStreamState, this);
        pa_stream_set_write_callback(stream_, onWrite, this);
        pa_stream_set_underflow_callback(stream_, onUnderflow, this);

        const auto usec = static_cast<pa_usec_t>(latencyUsec);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(usec, &format));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(usec / 4, &format));
        attr.fragsize = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE
                                                          | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
            return fail(std::string("cannot open a PulseAudio stream: ") + pa_strerror(pa_context_errno(context_)));
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state))
                return fail(std::string("cannot open a PulseAudio stream: ")
                            + pa_strerror(pa_context_errno(context_)));
            pa_threaded_mainloop_wait(mainloop_);
        }
        corked_ = true;
    }
    engine.setWakeHandler([this] { wake(); });
    return {};
}

std::string PulseOutput::describe() const
{
    return "PulseAudio stream on " + serverName_ + " at " + std::to_string(static_cast<int>(serverRate_)) + " Hz";
}

long long PulseOutput::latencyUsec() const
{
    if (!alive_ || !stream_)
        return -1;
    Lock lock(mainloop_);
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &usec, &negative) < 0)
        return -1;
    return negative ? -static_cast<long long>(usec) : static_cast<long long>(usec);
}

}  // namespace

Result<std::unique_ptr<AudioOutput>> connectPulseOutput(const std::string& clientName)
{
    auto out = std::make_unique<PulseOutput>();
    if (Status connected = out->connect(clientName); !connected)
        return connected.error();
    return std::unique_ptr<AudioOutput>(std::move(out));
}

}  // namespace plat
