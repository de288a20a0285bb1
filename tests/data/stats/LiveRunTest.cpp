#include "data/stats/LiveRun.h"

#include <gtest/gtest.h>

#include <vector>

using stats::LiveRun;

namespace {

// A live run whose starts and stops are recorded; without a GUI application it is always shown.
struct Recorded {
    uint64_t next = 1;
    bool refuse = false;
    std::vector<uint64_t> started, stopped;
    LiveRun run{[this]() -> std::optional<uint64_t> {
                    if (refuse) return std::nullopt;
                    started.push_back(next);
                    return next++;
                },
                [this](uint64_t id) { stopped.push_back(id); }};
};

TEST(LiveRun, RunsOnlyWhileWantedVisibleAndShown)
{
    Recorded r;
    r.run.setVisible(false);
    r.run.want();
    EXPECT_TRUE(r.started.empty()) << "wanted while hidden starts nothing";
    r.run.setVisible(true);
    EXPECT_EQ(r.started, std::vector<uint64_t>{1});
    r.run.setShown(false);
    EXPECT_EQ(r.stopped, std::vector<uint64_t>{1});
    EXPECT_FALSE(r.run.ended(1)) << "a run the keeper stopped is not the active one";
    r.run.setShown(true);
    EXPECT_EQ(r.started, (std::vector<uint64_t>{1, 2})) << "a new run with a new id";
    EXPECT_TRUE(r.run.ended(2)) << "the active run ended by itself";
    EXPECT_FALSE(r.run.runId());
    r.run.check();
    EXPECT_EQ(r.started, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(LiveRun, RestartDisposeAndARefusedStart)
{
    Recorded r;
    r.run.restart();
    EXPECT_TRUE(r.started.empty()) << "restart while idle and unwanted only checks";
    r.refuse = true;
    r.run.want();
    EXPECT_FALSE(r.run.runId()) << "a start that gives no id leaves it idle";
    r.refuse = false;
    r.run.check();
    EXPECT_EQ(r.run.runId(), 1u);
    r.run.restart();
    EXPECT_EQ(r.stopped, std::vector<uint64_t>{1});
    EXPECT_EQ(r.run.runId(), 2u);
    r.run.dispose();
    r.run.dispose();
    EXPECT_EQ(r.stopped, (std::vector<uint64_t>{1, 2})) << "dispose cancels the run exactly once";
    r.run.check();
    EXPECT_EQ(r.started.size(), 2u);
}

} // namespace
