#pragma once

// Small helpers shared by the benchmark programs: summaries of samples, the
// process's CPU time, and how its threads are scheduled.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Summary {
    double min = 0, median = 0, max = 0;
    std::size_t count = 0;
};

inline Summary summarize(std::vector<double> values)
{
    Summary s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.min = values.front();
    s.median = values[values.size() / 2];
    s.max = values.back();
    s.count = values.size();
    return s;
}

// User plus system CPU time of the whole process, in seconds.
inline double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

struct ThreadSched {
    std::string tid;
    std::string name;
    int policy = 0;
    int rtPriority = 0;
    int nice = 0;
    int cpu = -1;
};

inline const char* policyName(int policy)
{
    switch (policy) {
    case 0: return "SCHED_OTHER";
    case 1: return "SCHED_FIFO";
    case 2: return "SCHED_RR";
    case 3: return "SCHED_BATCH";
    case 5: return "SCHED_IDLE";
    default: return "?";
    }
}

// The fields of /proc/self/task/TID/stat that tell how a thread is
// scheduled. The name sits in parentheses and may hold spaces, so the
// numbered fields are counted from the last ')'.
inline std::vector<ThreadSched> threadScheduling()
{
    std::vector<ThreadSched> out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(f, line))
            continue;
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        ThreadSched t;
        t.tid = e->d_name;
        t.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::vector<std::string> fields;  // fields[0] is field 3 (state)
        for (std::string w; rest >> w;)
            fields.push_back(w);
        auto field = [&](std::size_t n) { return n - 3 < fields.size() ? std::stoi(fields[n - 3]) : 0; };
        t.nice = field(19);
        t.cpu = field(39);
        t.rtPriority = field(40);
        t.policy = field(41);
        out.push_back(t);
    }
    closedir(dir);
    return out;
}

inline void printThreadScheduling(const char* title)
{
    std::printf("%s\n", title);
    for (const ThreadSched& t : threadScheduling())
        std::printf("  thread %-7s %-16s %-12s rtprio %2d  nice %3d  last cpu %d\n", t.tid.c_str(), t.name.c_str(),
                    policyName(t.policy), t.rtPriority, t.nice, t.cpu);
}

}  // namespace bench
