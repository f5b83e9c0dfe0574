#include "platform/media/latestjob.h"

namespace plat {

LatestJob::LatestJob() : thread_([this](std::stop_token stop) { run(stop); }) {}

LatestJob::~LatestJob()
{
    thread_.request_stop();
    thread_.join();
}

void LatestJob::post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        next_ = std::move(job);
    }
    changed_.notify_all();
}

void LatestJob::waitIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !next_ && !running_; });
}

void LatestJob::run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!changed_.wait(lock, stop, [this] { return static_cast<bool>(next_); }) || stop.stop_requested())
            break;
        std::function<void()> job = std::move(next_);
        next_ = nullptr;
        running_ = true;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
    next_ = nullptr;
    changed_.notify_all();
}

}  // namespace plat
