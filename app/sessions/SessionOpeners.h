#pragma once

// The session screens as the screens of the workspace open them (the host list's menu, the host
// form, a tab's menu, the command palette, a prompt mark): one function each, over the controller.

#include "app/sessions/service/ActiveSessionsModel.h"
#include "app/sessions/service/ShellSetup.h"
#include "terminal/session/SessionDelegate.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace vault {
class Host;
}

namespace app {

class AppController;
class TerminalPane;
class TerminalTab;

namespace detail {
// Collects one server run's output and ends once, with the output or the error.
class RunWaiter final : public QObject {
    Q_OBJECT
public:
    QByteArray bytes;
    std::optional<QString> error;
    bool ended = false;
    void end(std::optional<QString> why)
    {
        if (ended) return;
        ended = true;
        error = std::move(why);
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};
} // namespace detail

// One command on a saved server over an SSH connection of its own (the host's hop and jump
// hosts); questions go to the controller's dialogs. The error "login" comes at once when the
// host has no usable login; a failure of the core is its message.
// Answer a connection's questions through a connect delegate and send the answer to the core
// under the question's request id. No delegate, no answer or a failed dialog count as a refusal.
QCoro::Task<void> answerHostKey(std::shared_ptr<terminal::SessionDelegate> delegate, uint64_t requestId,
                                terminal::HostKeyQuestion question);
QCoro::Task<void> answerPrompts(std::shared_ptr<terminal::SessionDelegate> delegate, uint64_t requestId,
                                terminal::PromptQuestion question);

// The host's questions go to `delegate`, by default the controller's dialogs.
QCoro::Task<ServerRun> runOnServer(AppController &controller, std::shared_ptr<vault::Host> host, QString script,
                                   std::chrono::seconds timeout = std::chrono::seconds(40),
                                   std::shared_ptr<terminal::SessionDelegate> delegate = nullptr);

// The kept-sessions model of a host over the controller: it lists with runOnServer and opens and
// shows tabs through the controller's tmux service.
ActiveSessionsModel *activeSessionsModel(AppController &controller, std::shared_ptr<vault::Host> host,
                                         QObject *parent = nullptr);
// "Active sessions…" of a host: the desktop dialog; completes when it closes.
QCoro::Task<void> showActiveSessions(QWidget *context, AppController &controller, std::shared_ptr<vault::Host> host);

// "Shell integration" of a pane (the tab's menu, the command palette).
QCoro::Task<void> showShellIntegration(QWidget *context, AppController &controller, TerminalPane &pane);
// Whether the pane reaches its server over SSH (what shell integration and the import need).
bool paneUsesSsh(const TerminalPane &pane);

// The import of the pane's server's shell histories into the command history through `add` (the
// command history's own adder, app::commandHistoryAdder).
HistoryImportAsk paneHistoryImport(AppController &controller, TerminalPane &pane, HistoryAdd add);
// That import, asking first, in the given look (the desktop's dialogs or the phone's sheet).
QCoro::Task<void> importPaneHistory(QWidget *context, AppController &controller, TerminalPane &pane,
                                    HistoryImportLook look, HistoryAdd add);

// The menu of the prompt mark on a screen row of the pane, at a global position; `say` shows a
// short message.
void showPaneMarkMenu(QWidget *context, AppController &controller, TerminalPane &pane, int row, const QPoint &global,
                      std::function<void(const QString &)> say);

// The keep line's action: keeps the tab's pane in tmux when that is offered; asks nothing.
bool keepSessionAsking(AppController &controller, TerminalTab *tab);

} // namespace app
