#pragma once

// Keeping cores busy while a benchmark measures the sound.

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace bench {

// Threads that keep cores busy for as long as they live, each pinned to one
// core so the scheduler cannot simply move it out of the audio thread's way.
class Spinners {
public:
    explicit Spinners(const std::vector<int>& cpus)
    {
        for (int cpu : cpus) {
            threads_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    x = x + 1;
            });
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            if (pthread_setaffinity_np(threads_.back().native_handle(), sizeof set, &set) != 0)
                std::printf("  (could not pin a busy thread to cpu %d)\n", cpu);
        }
    }
    ~Spinners()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

inline std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                cpus.push_back(i);
    }
    return cpus;
}

}  // namespace bench
