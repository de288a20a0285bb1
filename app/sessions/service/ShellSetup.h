#pragma once

#include "core_api/wire/records/ShellRecords.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace app {

// Texts of shell integration, command marks and the history import in the app's four languages.
QString shellText(const QString &language, const QString &key, const QHash<QString, QString> &values = {});

// "999 ms", "1.5 s", "12 s", "1 min 30 s", "1 h 2 min".
QString formatCommandDuration(uint64_t ms);
// "Running"; else "Exit code {n}" and "Took {duration}" joined by ", "; "No command ran here".
QString commandSummary(const QString &language, const wire::ShellCommand &command);

// The shells offered for a server: its own shell first when it is bash, zsh or fish, else bash,
// then the others in the order bash, zsh, fish.
QStringList shellChoices(const std::optional<QString> &serverShell);

// Adding or removing the shell-integration lines of one shell in a server's start-up file, over
// the connection of an open session. The plan and both operations are the core library's.
class ShellSetup final : public QObject {
    Q_OBJECT

public:
    using Apply =
        std::function<QCoro::Task<wire::ShellSetupResult>(uint64_t sessionId, std::string shell, bool remove)>;
    using Plan = std::function<std::optional<wire::ShellSetupPlan>(const std::string &shell)>;

    // Defaults to the core library's shell.shellSetup* operations.
    ShellSetup(uint64_t sessionId, const std::optional<QString> &serverShell, QString language, Apply apply = {},
               Plan plan = {}, QObject *parent = nullptr);

    const QStringList &shells() const { return _shells; }
    const QString &shell() const { return _shell; }
    // Ignored while an add or remove runs.
    void choose(const QString &shell);
    std::optional<wire::ShellSetupPlan> plan() const { return _plan(_shell.toStdString()); }
    bool busy() const { return _busy; }
    bool failed() const { return _failed; }
    const std::optional<QString> &result() const { return _result; }
    // "Open {file} on the server and delete the lines …": how to undo by hand.
    QString undoText() const;

    QCoro::Task<void> apply(bool remove);

Q_SIGNALS:
    void changed();

private:
    uint64_t _sessionId;
    QString _language;
    Apply _apply;
    Plan _plan;
    QStringList _shells;
    QString _shell;
    bool _busy = false;
    bool _failed = false;
    std::optional<QString> _result;
};

// What importing a server's shell history added.
struct ShellHistoryResult {
    int added = 0;
    uint32_t leftOut = 0;
    bool found = false;
};

// Adds commands to the device's command history for a host; answers how many were new. The
// history loads its store first, so the answer comes later.
using HistoryLines = std::vector<std::pair<QString, std::optional<QDateTime>>>;
using HistoryAdd = std::function<QCoro::Task<int>(HistoryLines entries, QString hostId, QString hostTitle)>;
using HistoryRead = std::function<QCoro::Task<wire::ShellHistoryImport>(std::optional<uint64_t> connectionId)>;

// Reads the bash, zsh and fish histories on the server of a session (the core leaves out lines
// that look like they hold a secret) and adds them to the command history. May fail with the
// core's error.
QCoro::Task<ShellHistoryResult> importShellHistory(HistoryAdd add, const QString &hostId, const QString &hostTitle,
                                                   std::optional<uint64_t> connectionId, HistoryRead read = {});
// The message that reports an import.
QString importReport(const QString &language, const ShellHistoryResult &result);

// One pane's import as the flow sees it: whether it may run (SSH, the command history on) and
// the import itself.
struct HistoryImportAsk {
    QString language;
    bool ssh = false;
    bool historyOn = true;
    std::function<QCoro::Task<ShellHistoryResult>()> import;
};
// How the flow asks and tells: the desktop's dialogs, or the phone's action sheet and toasts.
// `confirm` is true only for Import; `say` shows a message under the flow's title.
struct HistoryImportLook {
    std::function<QCoro::Task<bool>(QWidget *context, QString language)> confirm;
    std::function<QCoro::Task<void>(QWidget *context, QString title, QString text)> say;
};

} // namespace app
