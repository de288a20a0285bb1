#include "zelvik/WorkerPool.h"

#include <algorithm>

namespace zelvik {

WorkerPool::WorkerPool(unsigned threads)
{
    for (unsigned i = 0; i < threads; ++i) _threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::post(std::function<void()> work)
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _queue.push_back(std::move(work));
    }
    _wake.notify_one();
}

void WorkerPool::shutdown()
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping && _threads.empty()) return;
        _stopping = true;
    }
    _wake.notify_all();
    for (auto &t : _threads)
        if (t.joinable()) t.join();
    _threads.clear();
}

void WorkerPool::run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) return;
            work = std::move(_queue.front());
            _queue.pop_front();
        }
        work();
    }
}

WorkerPool &WorkerPool::shared()
{
    // Never destroyed: the shutdown callback joins the threads while the process still runs.
    static auto *pool = new WorkerPool(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    return *pool;
}

} // namespace zelvik
