#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace vault {

// The CPUs this process may run on (taskset, a cgroup's CPU set), not every CPU of the machine:
// threads beyond them only take turns on the same CPUs, each with caches gone cold.
inline std::size_t usableCpus()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::size_t(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// The most threads the load's threaded parts (inChunks, the parsing of a listing) use. Tests set
// 1 to have the same work done on the calling thread alone, in order, and compare the results.
inline std::atomic<std::size_t> &chunkThreadLimit()
{
    static std::atomic<std::size_t> limit{8};
    return limit;
}

// Runs body(from, to) over [0, count) in contiguous chunks, one for each of up to eight threads
// (no more than the usable CPUs), this one included (chunk 0), each chunk at least perThread long. Returns once every chunk is
// done; the first exception a chunk threw, in chunk order, is thrown here.
template<class Body> void inChunks(std::size_t count, std::size_t perThread, const Body &body)
{
    const std::size_t threads = std::min<std::size_t>({chunkThreadLimit().load(), usableCpus(), count / perThread});
    if (threads < 2) {
        body(std::size_t(0), count);
        return;
    }
    const std::size_t chunk = (count + threads - 1) / threads;
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    const auto run = [&](std::size_t t) {
        try {
            body(std::min(count, t * chunk), std::min(count, (t + 1) * chunk));
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(run, t);
    run(0);
    for (std::thread &worker : workers) worker.join();
    for (const std::exception_ptr &failure : failures)
        if (failure) std::rethrow_exception(failure);
}

} // namespace vault
