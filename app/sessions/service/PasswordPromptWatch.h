#pragma once

#include "app/sessions/service/PasswordPrompt.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace terminal {
class TerminalSession;
}
namespace vault {
class AppData;
class Host;
} // namespace vault

namespace app {

// Watches one pane's session for a password prompt (sudo, su, a bare "Password:") and offers
// the server's saved login or root password for it, typed through the session's secret write.
// A prompt is offered once it has stayed 180 ms; typing by hand, answering or dismissing it marks
// that prompt handled (by its key), so only a later prompt is offered again.
class PasswordPromptWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr int settleMs = 180;

    // `host` gives the pane's saved server, none for a local terminal; `leftHost` whether a command
    // entered in the pane signed in to another machine (unset: never).
    PasswordPromptWatch(vault::AppData &data, std::function<std::shared_ptr<vault::Host>()> host,
                        std::function<bool()> leftHost = {}, QObject *parent = nullptr);
    ~PasswordPromptWatch() override;

    // Binds to the pane's current session (again after a reconnection replaced it).
    void bind(terminal::TerminalSession *session);
    void unbind();

    bool shown() const { return _shown; }
    const std::optional<PasswordQuestion> &question() const { return _question; }
    bool refusedBefore() const { return _refused; }
    std::shared_ptr<vault::Host> host() const { return _host(); }
    // The stored password that fits the prompt on show, none when it must not be offered: no host,
    // refused before, or the prompt belongs to another machine reached from this pane.
    std::optional<QString> savedAnswer() const;
    // The prompt on show may belong to another machine: a line above it signs in to one, or a
    // command entered in the pane did.
    bool otherMachine() const { return _otherMachine || (_leftHost && _leftHost()); }

    void typeSaved();
    // Types an answer that was asked of the user; `saved` when it is now stored in the vault.
    void typeAnswer(const QString &answer, bool saved);
    void hidePrompt();
    std::optional<QString> promptKey() const;

Q_SIGNALS:
    void shownChanged(bool shown);
    // After every answer the watch typed (the card gives the pane its focus back).
    void passwordTyped();

private:
    void onOutput();
    void onInput();
    void show();
    void set(bool shown);

    vault::AppData &_data;
    std::function<std::shared_ptr<vault::Host>()> _host;
    std::function<bool()> _leftHost;
    QPointer<terminal::TerminalSession> _session;
    QMetaObject::Connection _outputConnection, _inputConnection;
    QTimer _settle;
    bool _shown = false;
    std::optional<PasswordQuestion> _question;
    bool _refused = false;
    bool _otherMachine = false;
    std::optional<QString> _handledKey;
    PasswordTries _tries;
    bool _typing = false;
};

} // namespace app
