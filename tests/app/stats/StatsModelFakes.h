#pragma once

// A server the stats model talks to in tests: every run waits until the test ends it, output is
// fed by hand, and cancels and new run ids are recorded.

#include "app/stats/model/ServerStatsModel.h"
#include "tests/app/sessions/SessionFakes.h"

#include <QCoreApplication>

#include <coroutine>
#include <memory>
#include <vector>

namespace stats::test {

// The end of one run, awaited by the run's coroutine until the test gives it.
struct RunEnd {
    std::optional<app::ServerRun> result;
    std::coroutine_handle<> waiter;
    void finish(app::ServerRun run)
    {
        if (result) return;
        result = std::move(run);
        if (auto waiting = std::exchange(waiter, {})) waiting.resume();
    }
    // The awaiter holds the end by pointer: a coroutine may keep its own copy of what it awaits.
    struct Wait {
        RunEnd *end;
        bool await_ready() const noexcept { return end->result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { end->waiter = handle; }
        app::ServerRun await_resume() const { return *end->result; }
    };
};

struct FakeRun {
    ServerStatsModel::RunRequest request;
    std::shared_ptr<RunEnd> end = std::make_shared<RunEnd>();
    QString script() const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(request.stdinBytes.data()),
                                 qsizetype(request.stdinBytes.size()));
    }
    void output(const QString &piece) const { request.onOutput(piece); }
    void finish(std::optional<QString> error = std::nullopt, QString output = {}) const
    {
        const std::optional<int> exitCode = error ? std::nullopt : std::optional<int>(0);
        end->finish(app::ServerRun{std::move(output), std::move(error), exitCode});
        pump();
    }
    // Lets what awaits the run's end go on.
    static void pump()
    {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
};

struct FakeServer {
    std::vector<std::shared_ptr<FakeRun>> runs;
    std::vector<uint64_t> cancelled;
    uint64_t nextId = 100;
    bool locked = false;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Cancelling ends the run as the core does.
    bool cancelEnds = true;

    ServerStatsModel::Ports ports()
    {
        ServerStatsModel::Ports p;
        p.run = [this](ServerStatsModel::RunRequest request) -> QCoro::Task<app::ServerRun> {
            auto run = std::make_shared<FakeRun>();
            run->request = std::move(request);
            runs.push_back(run);
            co_return co_await RunEnd::Wait{run->end.get()};
        };
        p.cancel = [this](uint64_t id) {
            cancelled.push_back(id);
            if (!cancelEnds) return;
            for (const auto &run : runs)
                if (run->request.runId == id) run->finish(QStringLiteral("cancelled"));
        };
        p.newRunId = [this] { return nextId++; };
        p.clock = clock;
        p.locked = [this] { return locked; };
        return p;
    }
    const FakeRun &last() const { return *runs.back(); }
};

// A good Linux look and loop pass.
inline QString linuxLook()
{
    return QStringLiteral("@@uname\nLinux\n6.1.0\nx86_64\nbox\n@@cpu\nmodel name : Test CPU\n4\n@@end\n");
}
inline QString linuxPass(int uptime = 100)
{
    return QStringLiteral(
               "\n@@up\n%1.00 5.00\n@@stat\ncpu 100 0 100 800 0 0 0 0\n@@mem\nMemTotal: 1000 kB\nMemAvailable: 500 kB\n"
               "QV-STATS-END\n")
        .arg(uptime);
}

} // namespace stats::test
