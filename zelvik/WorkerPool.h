#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvik {

// The core's threads for asynchronous operations. Work that lives long (a connected session)
// runs on a thread of its own instead, so short calls are never queued behind it.
class WorkerPool final {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void post(std::function<void()> work);
    // Finishes queued work and joins the threads; later posts run nothing.
    void shutdown();

    static WorkerPool &shared();

private:
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    std::vector<std::thread> _threads;
    bool _stopping = false;
};

} // namespace zelvik
