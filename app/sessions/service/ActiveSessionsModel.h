#pragma once

#include "core_api/wire/records/TmuxRecords.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace appdata {
class KeptTexts;
}
namespace vault {
class Host;
}

namespace app {

class TmuxLink;
class TmuxService;

// What a one-shot command on a server answered: its output, or the error text of the run, and
// the command's exit status when it finished.
struct ServerRun {
    QString output;
    std::optional<QString> error;
    std::optional<int> exitCode;
};

// The tmux sessions that live on one server, asked with a one-shot command (not through a tmux
// link), with the server's clock and, when tmux is missing, how to install it. Sessions are
// resumed and ended through the tmux service.
class ActiveSessionsModel final : public QObject {
    Q_OBJECT

public:
    using Run = std::function<QCoro::Task<ServerRun>(const vault::Host &, QString script)>;

    // `run` runs a command on the host with a connection of its own.
    ActiveSessionsModel(TmuxService *tmux, std::shared_ptr<vault::Host> host, Run run, QObject *parent = nullptr);

    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    bool tmuxMissing() const { return _tmuxMissing; }
    // Only a plain one-line command from the server is offered for typing.
    const std::optional<QString> &installCommand() const { return _installCommand; }
    const QString &os() const { return _os; }
    bool askAdmin() const { return _askAdmin; }
    const std::vector<wire::TmuxSessionInfo> &sessions() const { return _sessions; }
    int64_t serverNow() const { return _serverNow; }

    QCoro::Task<void> load();
    QString detail(const appdata::KeptTexts &texts, const wire::TmuxSessionInfo &session) const;
    TmuxLink *openHere(const wire::TmuxSessionInfo &session) const;
    // Shows the session's tab when open here, else opens it in a new tab.
    TmuxLink *resume(const wire::TmuxSessionInfo &session);
    // Ends the session on the server (everything running in it), then lists again.
    QCoro::Task<void> close(const wire::TmuxSessionInfo &session);

    // The core's commands and parsers (replaceable for tests).
    std::function<std::string()> listCommand, probeCommand;
    std::function<wire::TmuxSessionList(const std::string &)> parseSessions;
    std::function<wire::TmuxProbe(const std::string &)> parseProbe;
    std::function<void(TmuxLink *)> showLink;

Q_SIGNALS:
    void changed();

private:
    TmuxService *_tmux;
    std::shared_ptr<vault::Host> _host;
    Run _run;
    bool _loading = true;
    std::optional<QString> _error;
    bool _tmuxMissing = false;
    std::optional<QString> _installCommand;
    QString _os;
    bool _askAdmin = false;
    std::vector<wire::TmuxSessionInfo> _sessions;
    int64_t _serverNow = 0;
};

} // namespace app
