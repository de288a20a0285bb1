#pragma once

// One command on a saved host over an SSH connection of its own, without a terminal: its whole
// output (both streams together, in the order they came) and exit status, or the output streamed
// to a callback. Failures are results, never thrown; a result is good only when its error is
// none. A run cut short (cancelled, ended by a signal, out of time) always carries an error.

#include "app/sessions/service/ActiveSessionsModel.h" // ServerRun

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace terminal {
class SessionDelegate;
}
namespace vault {
class Host;
}

namespace app {

class AppLock;
class ToolConnections;

struct ServerRunOptions {
    // Answers host-key and login questions; by default the controller's dialogs when it can ask.
    std::shared_ptr<terminal::SessionDelegate> delegate;
    bool noDelegate = false; // ask nobody even when the controller could
    // Output goes here piece by piece (UTF-8, malformed bytes replaced) instead of being collected.
    std::function<void(const QString &)> onOutput;
    // The run's id, for run.runCancel; a new one by default.
    std::optional<uint64_t> runId;
    std::optional<std::vector<uint8_t>> stdinBytes;
    // Sent as whole seconds, fractions dropped; under a second counts as one second.
    std::chrono::milliseconds timeout = std::chrono::seconds(40);
};

// The collected output's limit: beyond it the run is cancelled with "too much output".
constexpr qsizetype serverRunOutputLimit = 8 * 1024 * 1024;

QCoro::Task<ServerRun> runOnServer(ToolConnections &connections, const vault::Host &host, QString command,
                                   ServerRunOptions options = {});

// How a live model of one saved host (its statistics, its containers) reaches it: runs on the host
// that answer "closed" once the connections are gone, the cancel of a run by id (a run gone
// already is no failure), new run ids, and the app lock, if there is one, with whether it is
// locked now.
struct HostRuns {
    std::function<QCoro::Task<ServerRun>(QString command, ServerRunOptions options)> run;
    std::function<void(uint64_t)> cancel;
    std::function<uint64_t()> newRunId;
    std::function<bool()> locked;
    QPointer<AppLock> lock;
};
HostRuns hostRuns(ToolConnections &connections, std::shared_ptr<vault::Host> host);

// The whole seconds sent for a time-out: fractions dropped, at least one.
uint64_t runTimeoutSeconds(std::chrono::milliseconds timeout);

} // namespace app
