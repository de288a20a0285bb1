#pragma once

#include "app/sessions/service/PasswordPromptWatch.h"

#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QToolButton;

namespace app {

// The password and whether to remember it, or none when the question was cancelled.
using AskedPassword = std::optional<std::pair<QString, bool>>;

// Asks for a password once, in the kit's modal over the context's window: a secret field with a
// show/hide eye, a switch to remember it when the vault may keep it, the note, Cancel and Enter.
QCoro::Task<AskedPassword> askTerminalPassword(QWidget *context, QString title, QString note, bool canSave,
                                               QString language = QStringLiteral("en"));

// The small card in the bottom-right corner of a pane while a program waits at a password
// prompt: it types the server's saved password, or asks for it (and may store it).
class PasswordHintCard final : public QFrame {
    Q_OBJECT

public:
    // `leftHost` tells whether a command entered in the pane signed in to another machine.
    PasswordHintCard(vault::AppData &data, std::function<std::shared_ptr<vault::Host>()> host,
                     QString language = QStringLiteral("en"), QWidget *parent = nullptr,
                     std::function<bool()> leftHost = {});
    PasswordPromptWatch &watch() { return _watch; }
    void bind(terminal::TerminalSession *session) { _watch.bind(session); }
    // Whether the card has something to show: a question on show in a pane with a host (a local
    // terminal never shows it).
    bool wanted() const;
    void setLanguage(const QString &language);
    // Asks in the password dialog and types the answer; `ask` replaces the dialog in tests.
    QCoro::Task<void> askAndType();
    std::function<AskedPassword(const QString &title, const QString &note, bool canSave)> ask;

Q_SIGNALS:
    // A short message for the user (the pane view shows it as the window's toast).
    void toast(const QString &text);

private:
    void rebuild();
    bool canSave() const;
    QString note(bool canSave) const;

    vault::AppData &_data;
    QString _language;
    PasswordPromptWatch _watch;
    QLabel *_icon;
    QLabel *_text;
    QPushButton *_button;
    QToolButton *_close;
    bool _asking = false;
};

} // namespace app
