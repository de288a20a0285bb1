#pragma once

#include "app/sessions/Notifier.h"
#include "app/sessions/service/ActiveSessionsModel.h"
#include "app/sessions/service/KeptText.h"
#include "app/sessions/service/ShellSetup.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPoint;
class QWidget;

namespace vault {
class Host;
}

namespace app {

class TerminalPane;
class TerminalTab;

// Opening as the screens that open see the open vault's controller (which implements it):
// sessions of a host or of the local shell in a new tab or a pane, a reconnection, the session
// screens (kept sessions, shell integration, history import, a prompt mark's menu, keeping a
// session in tmux) and the pages other screens open (a server's files, the agents).
// filesNotifier() changes when the files request is set or served; what an opening does to the
// tabs reaches the tabs' notifier.
class Openers {
public:
    // After a session connects: before its startup command, and before a plain tab's line.
    static constexpr int startupDelayMs = 300;
    static constexpr int plainCommandDelayMs = 700;
    // Lives as long as the open vault: the context of connections and what awaits check (Guarded).
    virtual QObject &lifetime() = 0;

    // --- sessions ---
    virtual TerminalTab *openServer(std::shared_ptr<vault::Host> host) = 0;
    virtual TerminalTab *connectingTabOf(const vault::Host &host) const = 0;
    virtual void connect(std::shared_ptr<vault::Host> host, const std::optional<QString> &username = {},
                         const std::optional<QString> &password = {}, TerminalTab *intoTab = nullptr) = 0;
    virtual std::shared_ptr<TerminalPane> openPane(std::shared_ptr<vault::Host> host,
                                                   const std::optional<QString> &username = {},
                                                   const std::optional<QString> &password = {},
                                                   const std::optional<QString> &command = {},
                                                   const std::optional<QString> &label = {}) = 0;
    virtual void openLocal() = 0;
    virtual std::shared_ptr<TerminalPane> openLocalPane() = 0;
    // A new tab for the host; with `thenRun`, that text is typed 700 ms after it connects.
    virtual void connectPlain(std::shared_ptr<vault::Host> host, const std::optional<QString> &thenRun = {}) = 0;
    // A new tab whose one pane runs the command on the host instead of a login shell, titled and
    // labelled with `label`; shown and returned.
    virtual TerminalTab *connectCommand(std::shared_ptr<vault::Host> host, const QString &command,
                                        const QString &label) = 0;
    virtual TerminalTab *openTerminalIn(std::shared_ptr<vault::Host> host, const QString &folder) = 0;
    virtual TerminalTab *editInTerminal(std::shared_ptr<vault::Host> host, const QString &path,
                                        const QString &editor) = 0;
    // A saved host matching a typed "ssh user@host -p port" line, else a new unsaved host; none
    // for a line that does not parse or names a port outside 1 to 65535.
    virtual std::shared_ptr<vault::Host> quickConnectHost(const QString &text) = 0;
    virtual void reconnect(TerminalTab *tab, TerminalPane *pane) = 0;
    // A pane waiting to reconnect tries at once, or stops waiting.
    virtual void reconnectNow(TerminalPane *pane) = 0;
    virtual void stopReconnecting(TerminalPane *pane) = 0;
    // After a network change or a resume: probes live sessions and revives waiting
    // reconnections, at most once a second.
    virtual void connectionsMayHaveChanged() = 0;
    // Asks the window showing the pane to give it the keyboard.
    virtual void requestFocus(TerminalPane *pane) = 0;

    // --- session screens (see SessionOpeners.h) ---
    // One command on a saved server over an SSH connection of its own.
    virtual QCoro::Task<ServerRun> runOnServer(std::shared_ptr<vault::Host> host, QString script,
                                               std::chrono::seconds timeout = std::chrono::seconds(40)) = 0;
    virtual ActiveSessionsModel *activeSessionsModel(std::shared_ptr<vault::Host> host, QObject *parent = nullptr) = 0;
    // "Active sessions…" of a host; completes when the dialog closes.
    virtual QCoro::Task<void> showActiveSessions(QWidget *context, std::shared_ptr<vault::Host> host) = 0;
    virtual QCoro::Task<void> showShellIntegration(QWidget *context, TerminalPane &pane) = 0;
    // Imports the pane's server's shell histories through `add` (the command history's own
    // adder, app::commandHistoryAdder), asking and telling in the given look.
    virtual QCoro::Task<void> importPaneHistory(QWidget *context, TerminalPane &pane, HistoryImportLook look,
                                                HistoryAdd add) = 0;
    // The menu of the prompt mark on a screen row of the pane; `say` shows a short message.
    virtual void showPaneMarkMenu(QWidget *context, TerminalPane &pane, int row, const QPoint &global,
                                  std::function<void(const QString &)> say) = 0;
    // What the keep menus offer for a tab; the keep line's action; a new tmux window beside a
    // kept tab (false for a plain tab).
    virtual KeepChoice keepChoice(const TerminalTab *tab) const = 0;
    virtual bool keepSessionAsking(TerminalTab *tab) = 0;
    virtual bool newTmuxWindow(TerminalTab *tab) = 0;

    // --- pages ---
    // A server's files asked for by another screen: the files page serves it and clears it.
    struct FilesRequest {
        std::shared_ptr<vault::Host> host;
        std::optional<QString> folder;
    };
    virtual const std::optional<FilesRequest> &filesRequest() const = 0;
    virtual void setFilesRequest(std::optional<FilesRequest> request) = 0;
    // A remote file to open in an editor once the files request has been served.
    std::optional<QString> pendingEditPath;
    // How a shell shows a server's files at a folder, with a file to open for editing, when it
    // has its own way (the phone's file pages); none shows the files page of the desktop.
    std::function<void(std::shared_ptr<vault::Host> host, QString folder, std::optional<QString> edit)> filesOpener;
    // A path a terminal of the host showed as a link: its folder, or the folder of the file,
    // which then opens for editing. Listing the path over the session's connection tells which.
    virtual QCoro::Task<void> openFileLink(std::shared_ptr<vault::Host> host, uint64_t session, QString path) = 0;
    virtual void showFilesAt(std::shared_ptr<vault::Host> host, const QString &folder) = 0;
    virtual void showFilesOf(std::shared_ptr<vault::Host> host) = 0;
    virtual void showAgents() = 0;

    Notifier &filesNotifier() { return _filesNotifier; }

protected:
    Openers() = default;
    ~Openers() = default;
    Openers(const Openers &) = delete;
    Openers &operator=(const Openers &) = delete;

    Notifier _filesNotifier;
};

} // namespace app
