#pragma once

#include "app/kit/RowsModel.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace kit {
class ButtonFrame;
class KitLabel;
} // namespace kit

namespace app {

class ActiveSessionsModel;

// What a server without tmux offers: its install command (with a copy button) and the OS it is
// for, or why none can be offered.
class TmuxMissingPanel final : public QWidget {
    Q_OBJECT

public:
    TmuxMissingPanel(const QString &language, std::optional<QString> installCommand, const QString &os, bool askAdmin,
                     int width, QWidget *parent = nullptr);
    bool copied() const { return _copied; }

private:
    bool _copied = false;
};

// The tmux sessions living on one server: resume or close each; when tmux is missing, how to
// install it. It reads the model and starts a listing when made.
class ActiveSessionsDialog final : public QWidget {
    Q_OBJECT

public:
    ActiveSessionsDialog(ActiveSessionsModel *model, const QString &server, const QString &language,
                         QWidget *parent = nullptr);

    // Opens the host in an ordinary tab, typing `thenRun` (not run) once it connects.
    std::function<void(std::optional<QString> thenRun)> connectPlain;
    // The visible text of the body (its labels, in order), for checks.
    QString bodyText() const;

private:
    // Reads the model again: a session that changed gets its row made again, and the other rows
    // keep theirs; the state line (asking, failed, tmux missing, none) follows the model's state.
    void refresh();
    QWidget *sessionRow(const kit::RowsModel &rows, int at);
    void closeDialog();
    QCoro::Task<void> askClose(QString name);

    ActiveSessionsModel *_model;
    QString _server, _language;
    kit::KitLabel *_note;
    QScrollArea *_scroll;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyColumn = nullptr;
    // The line of the model's state other than a list, with what it showed.
    QWidget *_state = nullptr;
    QStringList _stateShown;
    kit::RowsModel _rows;
    QHBoxLayout *_footer;
};

// Opens the dialog over the context's window and completes when it is closed.
QCoro::Task<void> showActiveSessions(QWidget *context, ActiveSessionsModel *model, const QString &server,
                                     const QString &language, std::function<void(std::optional<QString>)> connectPlain);

} // namespace app
