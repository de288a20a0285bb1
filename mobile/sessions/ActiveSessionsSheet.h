#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace app {
class ActiveSessionsModel;
class TmuxLink;
} // namespace app

namespace kit {
class RowsModel;
}
namespace wire {
struct TmuxSessionInfo;
}

namespace mobile {

class LargePage;
class ModelSections;

// What the sheet hands back to the phone shell.
struct ActiveSessionsActions {
    // Opens the terminal page on the link's first tab, or on the last tab when there is none.
    std::function<void(app::TmuxLink *)> openTerminal;
    // Opens a new kept session on the server (no name); answers its link.
    std::function<app::TmuxLink *()> newSession;
    // Opens the server in an ordinary tab, typing `thenRun` (not run) once it connects, and shows
    // the terminal page.
    std::function<void(std::optional<QString> thenRun)> connectPlain;
};

// The phone sheet of the tmux sessions living on one server: resume or close each, start a new
// one; without tmux, how to install it or connect without it. It starts a listing when made and
// rebuilds whenever the model changes.
class ActiveSessionsSheet final : public QWidget {
    Q_OBJECT

public:
    ActiveSessionsSheet(app::ActiveSessionsModel *model, const QString &server, const QString &language,
                        ActiveSessionsActions actions, QWidget *parent = nullptr);
    LargePage *page() const { return _page; }

private:
    // Brings the rows to the model's listing as it is now.
    void refresh();
    // Shows the install help of a server without tmux in place of the rows, or hides it.
    void showMissing(bool missing);
    QWidget *row(const kit::RowsModel &rows, int at);
    // The session of that name in the listing now, or none.
    const wire::TmuxSessionInfo *session(const QString &name) const;
    // Closes the sheet, then runs `then` (which must not touch this sheet).
    void leave(std::function<void()> then);
    QCoro::Task<void> askClose(QString name);

    app::ActiveSessionsModel *_model;
    QString _server, _language;
    ActiveSessionsActions _actions;
    LargePage *_page = nullptr;
    ModelSections *_sections = nullptr;
    QWidget *_missing = nullptr;
};

// The sections shown for a server without tmux: the warning, the install command with Copy and
// Run in a terminal when one is known, then Connect without tmux and Check again.
struct TmuxMissingActions {
    std::function<void()> copy, run, plain, check;
};
std::vector<QWidget *> tmuxMissingSections(const QString &language, const QString &server, bool askAdmin, bool loading,
                                           const std::optional<QString> &installCommand, const QString &osId,
                                           TmuxMissingActions actions);

// Opens the sheet over the context's window; completes when it closes.
QCoro::Task<void> showActiveSessionsSheet(QWidget *context, app::ActiveSessionsModel *model, const QString &server,
                                          const QString &language, ActiveSessionsActions actions);

} // namespace mobile
