#include "platform/log.h"

#include <atomic>

namespace plat::log {

namespace {

// The one hook between the platform and the program's log, as the C
// library's own message handlers are.
std::atomic<Sink*> installedSink{nullptr};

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

}  // namespace plat::log
