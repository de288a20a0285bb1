#include "zelvik/vault/ChunkRunner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

namespace zelvik::vault {

unsigned ChunkRunner::maxThreads()
{
    // The CPUs this process may run on (taskset, cgroups), not every CPU of the machine.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return unsigned(std::clamp(cpus, 1, 8));
}

void ChunkRunner::run(size_t count, size_t perThread, const std::function<void(size_t begin, size_t end)> &body)
{
    if (count == 0) return;
    const size_t threads = std::min<size_t>(maxThreads(), count / std::max<size_t>(perThread, 1));
    if (threads < 2) {
        body(0, count);
        return;
    }
    // Several chunks per thread, so that threads the machine runs late take fewer of them.
    const size_t chunk = std::max<size_t>(16, count / (threads * 8));
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    // The failure of the lowest chunk, not the first in time: a caller that reports the first bad
    // item in order must get the same one on every run. Chunks are taken in rising order, so every
    // chunk below a failing one has already started when it fails; stopping the rest loses none.
    std::exception_ptr failure;
    size_t failedAt = count;
    const auto work = [&] {
        for (;;) {
            const size_t begin = next.fetch_add(chunk);
            if (begin >= count) return;
            try {
                body(begin, std::min(count, begin + chunk));
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (begin < failedAt) {
                    failedAt = begin;
                    failure = std::current_exception();
                }
                next.store(count);
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    } catch (const std::system_error &) {
        // No thread to be had: the calling thread does the rest.
    }
    work();
    for (std::thread &helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

void ChunkRunner::runEach(size_t count, const std::function<void(size_t index)> &body)
{
    if (count == 0) return;
    std::mutex failureMutex;
    // The failure of the lowest part, whichever thread fails first.
    std::exception_ptr failure;
    size_t failedAt = count;
    const auto part = [&](size_t index) {
        try {
            body(index);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (index < failedAt) {
                failedAt = index;
                failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(count - 1);
    size_t started = 1;
    try {
        for (; started < count; ++started) helpers.emplace_back(part, started);
    } catch (const std::system_error &) {
        // No thread to be had: the calling thread runs the parts left.
    }
    part(0);
    for (size_t index = started; index < count; ++index) part(index);
    for (std::thread &helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace zelvik::vault
