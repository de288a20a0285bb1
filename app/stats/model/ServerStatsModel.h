#pragma once

// The live statistics of one host for one stats panel. Watching runs the info script once (the
// look), then keeps the sampling loop running on the server while the panel is visible, the app
// is on screen and the app lock is open; every pass the loop prints is read and folded into the
// history. Every way reading can fail ends in a short problem code that only the panel turns
// into words. Nothing is shared: two panels on one host run two looks and two loops, and every
// run the model abandons is cancelled on the server.

#include "app/sessions/service/ActiveSessionsModel.h" // ServerRun
#include "data/stats/ServerStats.h"
#include "data/stats/StatsRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vault {
class Host;
}
namespace app {
class SessionClock;
class ToolConnections;
} // namespace app

namespace stats {

class LiveRun;

enum class StatsPhase { reading, ready, unsupported, failed };

// The problem codes the panel has texts for; any other problem is a run's own error text.
namespace problems {
inline const QString restricted = QStringLiteral("restricted");
inline const QString unexpected = QStringLiteral("unexpected");
inline const QString hidden = QStringLiteral("hidden");
inline const QString slow = QStringLiteral("slow");
inline const QString tooMuch = QStringLiteral("too much");
inline const QString noChannel = QStringLiteral("no channel");
} // namespace problems

// "no channel" for the server refusing another channel, else the text itself.
QString problemOf(const QString &error);

class ServerStatsModel final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds firstReadingWithin{10};
    static constexpr std::chrono::seconds firstLookWithin{30};
    static constexpr std::chrono::seconds loopRunFor{21600};
    static constexpr qsizetype outputCap = 1048576;

    struct RunRequest {
        QString command;
        std::vector<uint8_t> stdinBytes;
        std::function<void(const QString &)> onOutput;
        uint64_t runId = 0;
        std::chrono::milliseconds timeout{0};
    };
    // What the model runs through: one command on the host, the cancel of a run by id (whose
    // failure is swallowed), new run ids, and the clock of its timers.
    struct Ports {
        std::function<QCoro::Task<app::ServerRun>(RunRequest)> run;
        std::function<void(uint64_t)> cancel;
        std::function<uint64_t()> newRunId;
        std::shared_ptr<app::SessionClock> clock;
        // Whether the app lock is locked now; none without a lock. Changes come through lockChanged().
        std::function<bool()> locked;
    };

    // `windows`: the host is known to run Windows (from its chosen or detected system).
    ServerStatsModel(bool windows, Ports ports, QObject *parent = nullptr);
    ~ServerStatsModel() override;
    ServerStatsModel(const ServerStatsModel &) = delete;
    ServerStatsModel &operator=(const ServerStatsModel &) = delete;

    // A model for a saved host over its tool connections and the real core.
    static ServerStatsModel *of(app::ToolConnections &connections, std::shared_ptr<vault::Host> host,
                                QObject *parent = nullptr);
    // Whether the host shows Windows as its system.
    static bool windowsHost(const vault::Host &host);

    // Wants the loop; looks first when nothing is known and no look runs.
    void watch();
    // One look; nothing while a look runs or after disposal.
    QCoro::Task<void> refresh();
    // Forgets every problem and what was known, then looks again.
    QCoro::Task<void> retry();
    // The loop lists processes too (a new loop script: the loop restarts).
    void setProcesses(bool processes);
    void sortByMemory(bool byMemory);
    void setVisible(bool visible);
    // The app lock was locked or opened: the loop stops while it is locked.
    void lockChanged();
    void dispose();

    StatsPhase phase() const { return _phase; }
    const std::optional<QString> &problem() const { return _problem; }
    const std::optional<ServerInfo> &info() const { return _info; }
    const ServerStats &stats() const { return _stats; }
    bool stopped() const { return _stopped; }
    bool looking() const { return _looking; }
    bool byMemory() const { return _byMemory; }
    bool processes() const { return _processes; }
    bool windows() const { return _windows; }
    bool disposed() const { return _disposed; }
    // The loop's run now, none when no loop runs.
    std::optional<uint64_t> loopRunId() const;

Q_SIGNALS:
    void changed();

private:
    struct Look {
        std::optional<QString> error;
        QString output;
    };
    struct LoopRun;

    QCoro::Task<Look> look();
    QCoro::Task<Look> collect(const QString &script, bool windows);
    std::optional<uint64_t> start();
    void loopOutput(const std::shared_ptr<LoopRun> &run, const QString &piece);
    std::optional<QString> read(const QString &block);
    void loopEnded(uint64_t runId, const app::ServerRun &result);
    void firstReadingDue(uint64_t runId);
    void apply();
    void notify();
    void cancelRun(uint64_t runId);
    void cancelFirstReading();
    LiveRun &loop();

    Ports _ports;
    StatsPhase _phase = StatsPhase::reading;
    std::optional<ServerInfo> _info;
    ServerStats _stats;
    std::optional<QString> _problem;
    bool _windows = false;
    int _misses = 0;
    int _firstReading = 0; // the clock's timer handle, 0 when none
    bool _stopped = false;
    bool _processes = false;
    bool _byMemory = false;
    bool _looking = false;
    bool _disposed = false;
    bool _visible = true;
    int64_t _sinceLastMs = 0;
    LiveRun *_loop = nullptr;
};

} // namespace stats
