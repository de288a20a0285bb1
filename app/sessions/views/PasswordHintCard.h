#pragma once

#include "app/sessions/prompts/PasswordPromptWatch.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kit {
class Field;
}

namespace app {

// Asks for a password once, in a secret field with a show/hide eye; offers to remember it when
// the vault may keep it.
class PasswordAskDialog final : public QDialog {
    Q_OBJECT

public:
    PasswordAskDialog(const QString &title, const QString &note, bool canSave,
                      const QString &language = QStringLiteral("en"), QWidget *parent = nullptr);
    QString password() const;
    bool remember() const;

private:
    kit::Field *_field;
    QCheckBox *_remember = nullptr;
    QPushButton *_enter;
};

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
    void askAndType();
    std::function<std::optional<std::pair<QString, bool>>(const QString &title, const QString &note, bool canSave)> ask;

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
