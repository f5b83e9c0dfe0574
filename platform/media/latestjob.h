#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

// A worker thread that runs the most recent job it was given: a job posted
// while another waits replaces it, since only the last request still counts.
class LatestJob {
public:
    LatestJob();
    // Finishes the job under way, drops one still waiting.
    ~LatestJob();
    LatestJob(const LatestJob&) = delete;
    LatestJob& operator=(const LatestJob&) = delete;

    void post(std::function<void()> job);
    // Returns once no job waits and none runs.
    void waitIdle();

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::function<void()> next_;  // guarded by mutex_
    bool running_ = false;        // guarded by mutex_
    std::jthread thread_;         // last: started once the rest exists, joined first
};

}  // namespace plat
