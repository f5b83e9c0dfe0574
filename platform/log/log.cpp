#include "platform/log/log.h"

#include "platform/log/logring.h"

#include <string>

#include <atomic>

namespace plat::log {

namespace {

// The one hook between the platform and the program's log, as the C
// library's own message handlers are.
std::atomic<Sink*> installedSink{nullptr};

// The render's lines on their way to the sink. FluidSynth's message
// handler, which the render may call, is as process-wide as the sink, so
// the lines it keeps are too. Made before main(), never on first use: the
// guard of a function's static takes a lock.
constexpr std::size_t kDeferredSlots = 64;
constexpr std::size_t kDeferredValueBytes = 256;
LineRing<kDeferredSlots, kDeferredValueBytes> deferredLines;

}  // namespace

void setSink(Sink* sink)
{
    installedSink.store(sink, std::memory_order_release);
}

void write(Area area, Level level, const char* context, const char* text,
           std::initializer_list<std::string_view> values)
{
    if (Sink* sink = installedSink.load(std::memory_order_acquire))
        sink->write(Line{area, level, context, text, std::span(values.begin(), values.size())});
}

void defer(Area area, Level level, const char* context, const char* text, std::string_view value)
{
    deferredLines.push(area, level, context, text, value);
}

void writeDeferred()
{
    Sink* sink = installedSink.load(std::memory_order_acquire);
    deferredLines.drain([sink](const Line& line) {
        if (sink)
            sink->write(line);
    });
    if (const std::size_t dropped = deferredLines.takeDropped(); dropped > 0)
        warning(Area::Sound,
                PLAT_LOG_TEXT("Log", "%1 more lines from the sound's thread were left out: too many came at once"),
                {std::to_string(dropped)});
}

}  // namespace plat::log
