#pragma once

// The state behind one containers page of one host: finds out whether and how Docker or Podman
// can be used there (directly, through `sudo -n`, or with a sudo password the user typed), keeps
// the list current with a loop on the server that prints only when the list changed (while the
// page is visible, the app on screen and unlocked; a quiet refresh every 15 s otherwise), and
// runs the container and Compose actions. It never talks to the server itself: every command
// line (DockerCli) goes through the run port, and the answers through the readers of DockerList.
// Nothing is shared between pages but the remembered sudo passwords.

#include "app/sessions/service/ActiveSessionsModel.h" // ServerRun
#include "data/containers/DockerCli.h"
#include "data/containers/DockerContainer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace app {
class ToolConnections;
}
namespace stats {
class LiveRun;
}
namespace vault {
class Host;
}

namespace containers {

class ContainerDetail;
class ContainerLog;

enum class ContainersPhase { checking, ready, missing, denied, notRunning, failed };

// The last show-stopped choice, for the life of the app.
bool &containersShowStopped();

class ContainersModel final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds probeWithin{30};
    static constexpr std::chrono::seconds liveRunFor{43200};
    static constexpr std::chrono::seconds actionWithin{90};
    static constexpr std::chrono::seconds composeWithin{180};
    static constexpr std::chrono::seconds composeUpdateWithin{900};
    static constexpr std::chrono::seconds quietEvery{15};
    static constexpr int loopPollSeconds = 15;
    static constexpr qsizetype markerWaitCap = 8388608;

    struct RunRequest {
        QString command;
        std::optional<std::vector<uint8_t>> stdinBytes;
        std::function<void(const QString &)> onOutput;
        uint64_t runId = 0;
        std::chrono::milliseconds timeout{30000};
    };
    // One command on the host, the cancel of a run by id (a failure swallowed), new run ids, and
    // whether the app lock is locked now (none without a lock; changes come through lockChanged()).
    struct Ports {
        std::function<QCoro::Task<app::ServerRun>(RunRequest)> run;
        std::function<void(uint64_t)> cancel;
        std::function<uint64_t()> newRunId;
        std::function<bool()> locked;
    };

    ContainersModel(QString hostId, bool readOnly, Ports ports, QObject *parent = nullptr);
    ~ContainersModel() override;
    ContainersModel(const ContainersModel &) = delete;
    ContainersModel &operator=(const ContainersModel &) = delete;

    // A model for a saved host over its tool connections and the real core; read-only where the
    // user may not write in the host's vault.
    static ContainersModel *of(app::ToolConnections &connections, std::shared_ptr<vault::Host> host,
                               QObject *parent = nullptr);

    void watch();
    void setVisible(bool visible);
    void lockChanged();
    void dispose();

    QCoro::Task<void> refresh(bool quiet = false);
    // Whether sudo took the password; kept for the host only then, forgotten otherwise.
    QCoro::Task<bool> useSudo(QString password);
    void search(const QString &text);
    void setShowStopped(bool value);

    // The action's error text; none on success, when refused (no access yet, read-only, the same
    // container or project busy) and when the model went meanwhile.
    QCoro::Task<std::optional<QString>> act(DockerContainer container, ContainerVerb verb);
    QCoro::Task<std::optional<QString>> actOnProject(ComposeProject project, ComposeVerb verb);
    QString shellCommand(const DockerContainer &container) const;
    // A started log of one container or of a Compose project, owned by the caller.
    ContainerLog *logs(const DockerContainer &container, QObject *parent = nullptr);
    ContainerLog *projectLogs(const ComposeProject &project, QObject *parent = nullptr);
    // The detail of one container, made but not watched, owned by the caller.
    ContainerDetail *detail(const DockerContainer &container, QObject *parent = nullptr);
    // Whether the app lock is locked now (false without a lock).
    bool locked() const;

    const QString &hostId() const { return _hostId; }
    bool readOnly() const { return _readOnly; }
    ContainersPhase phase() const { return _phase; }
    const std::optional<DockerCli> &cli() const { return _cli; }
    const std::vector<DockerContainer> &containers() const { return _containers; }
    const QString &runtime() const { return _runtime; }
    bool sudoAsks() const { return _sudoAsks; }
    const std::optional<QString> &error() const { return _error; }
    bool busy() const { return _busy; }
    const std::set<QString> &working() const { return _working; }
    const std::optional<QDateTime> &updatedAt() const { return _updatedAt; }
    const QString &query() const { return _query; }
    bool showStopped() const { return _showStopped; }
    bool loopEnded() const { return _loopEnded; }
    bool disposed() const { return _disposed; }
    std::optional<uint64_t> loopRunId() const;

    std::vector<ContainerGroup> shownGroups() const;
    int runningCount() const;
    int stoppedCount() const;
    std::optional<ComposeProject> project(const QString &name) const;
    bool projectBusy(const QString &name) const;
    // The remembered password and a line feed, when the access reads one; else none.
    std::optional<std::vector<uint8_t>> input() const;

    // Runs through the model's port, for its logs.
    QCoro::Task<app::ServerRun> run(RunRequest request);
    uint64_t newRunId() const { return _ports.newRunId(); }
    void cancelRun(uint64_t runId);

    // A quiet refresh when no loop runs (the 15-second timer's tick).
    void tick();

Q_SIGNALS:
    void changed();
    // The app lock was locked or unlocked.
    void lockStateChanged();

private:
    struct LoopRun;

    QCoro::Task<void> probe();
    QCoro::Task<bool> trySudo(QString password);
    std::optional<uint64_t> startLoop();
    void apply();
    void notify();
    stats::LiveRun &loop();

    QString _hostId;
    bool _readOnly;
    Ports _ports;
    ContainersPhase _phase = ContainersPhase::checking;
    std::optional<DockerCli> _cli;
    std::vector<DockerContainer> _containers;
    QString _runtime = QStringLiteral("docker");
    bool _sudoAsks = false;
    std::optional<QString> _error;
    bool _busy = false;
    std::set<QString> _working;
    std::optional<QDateTime> _updatedAt;
    QString _query;
    bool _showStopped;
    bool _visible = true;
    bool _loopEnded = false;
    bool _disposed = false;
    QTimer _timer;
    stats::LiveRun *_loop = nullptr;
};

} // namespace containers
