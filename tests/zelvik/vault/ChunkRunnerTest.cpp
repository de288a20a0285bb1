#include "zelvik/vault/ChunkRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelvik::vault::test {
namespace {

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

} // namespace
} // namespace zelvik::vault::test
