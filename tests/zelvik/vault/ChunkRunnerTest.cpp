#include "zelvik/vault/ChunkRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelvik::vault::test {
namespace {

// Lets a part of the work wait until a thread that failed has ended, so that its failure is on
// record first: the thread's own storage is destroyed only after the runner has caught what it
// threw and the thread's work has returned.
class FailedThreads {
public:
    // Called on the failing thread just before it throws.
    void failingHere()
    {
        thread_local ThreadEnd end;
        end.onEnd = [this] {
            std::lock_guard lock(_mutex);
            ++_ended;
            _changed.notify_all();
        };
    }
    void waitForOne()
    {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _ended > 0; });
    }

private:
    struct ThreadEnd {
        std::function<void()> onEnd;
        ~ThreadEnd()
        {
            if (onEnd) onEnd();
        }
    };
    std::mutex _mutex;
    std::condition_variable _changed;
    int _ended = 0;
};

TEST(ChunkRunner, EveryIndexRunsExactlyOnceWhateverTheLength)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(255), size_t(256), size_t(1000), size_t(10007)}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(count);
        ChunkRunner::run(count, 64, [&](size_t begin, size_t end) {
            ASSERT_LT(begin, end);
            ASSERT_LE(end, count);
            for (size_t i = begin; i < end; ++i) runs[i].fetch_add(1);
        });
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
    }
}

TEST(ChunkRunner, AFailingChunkStopsTheRestAndIsRethrownOnTheCallingThread)
{
    std::atomic<size_t> done{0};
    try {
        ChunkRunner::run(100000, 16, [&](size_t begin, size_t end) {
            if (begin <= 5000 && 5000 < end) throw std::runtime_error("chunk at 5000 failed");
            done.fetch_add(end - begin);
        });
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "chunk at 5000 failed");
    }
    EXPECT_LT(done.load(), size_t(100000));
}

// A caller that reports the first bad item in order gets the same one every run: the lowest
// failing chunk's exception is rethrown even where later chunks failed, and ended, before it.
TEST(ChunkRunner, TheLowestFailingChunkIsRethrownWhateverFailedFirst)
{
    if (ChunkRunner::maxThreads() < 2) GTEST_SKIP() << "one CPU: the chunks run on the calling thread in order";
    const std::thread::id caller = std::this_thread::get_id();
    constexpr size_t kNone = ~size_t(0);
    std::mutex mutex;
    std::condition_variable changed;
    size_t callerBegin = kNone; // the chunk the calling thread holds back
    FailedThreads failed;
    try {
        ChunkRunner::run(100000, 16, [&](size_t begin, size_t) {
            if (std::this_thread::get_id() == caller) {
                {
                    std::lock_guard lock(mutex);
                    callerBegin = begin; // its first chunk: it fails there
                    changed.notify_all();
                }
                failed.waitForOne();
                throw std::runtime_error("chunk at " + std::to_string(begin) + " failed");
            }
            // Every other thread fails at its first chunk past the calling thread's, so every
            // failure of theirs is later in order and earlier in time.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return callerBegin != kNone; });
            if (begin < callerBegin) return;
            lock.unlock();
            failed.failingHere();
            throw std::runtime_error("chunk at " + std::to_string(begin) + " failed");
        });
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "chunk at " + std::to_string(callerBegin) + " failed");
    }
}

TEST(ChunkRunner, EachPartRunsOnceOnAThreadOfItsOwn)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(6)}) {
        SCOPED_TRACE(count);
        std::mutex mutex;
        std::vector<int> runs(count, 0);
        std::set<std::thread::id> threads;
        ChunkRunner::runEach(count, [&](size_t index) {
            std::lock_guard lock(mutex);
            ++runs.at(index);
            threads.insert(std::this_thread::get_id());
        });
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << i;
        EXPECT_EQ(threads.size(), count);
        if (count > 0) {
            EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u) << "the calling thread takes a part";
        }
    }
}

TEST(ChunkRunner, AFailingPartIsRethrownOnceEveryPartHasEnded)
{
    std::atomic<int> ended{0};
    try {
        ChunkRunner::runEach(4, [&](size_t index) {
            if (index == 2) throw std::runtime_error("part 2 failed");
            ended.fetch_add(1);
        });
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "part 2 failed");
    }
    EXPECT_EQ(ended.load(), 3);
}

TEST(ChunkRunner, TheLowestFailingPartIsRethrownWhateverFailedFirst)
{
    // Part 0 runs on the calling thread and fails only once part 1's thread has failed and ended.
    FailedThreads failed;
    try {
        ChunkRunner::runEach(2, [&](size_t index) {
            if (index == 0) failed.waitForOne();
            else failed.failingHere();
            throw std::runtime_error("part " + std::to_string(index) + " failed");
        });
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "part 0 failed");
    }
}

} // namespace
} // namespace zelvik::vault::test
