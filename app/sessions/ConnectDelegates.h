#pragma once

#include "app/sessions/Tabs.h"
#include "data/vault/KnownHost.h"
#include "terminal/session/SessionDelegate.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vault {
class AppData;
class Host;
class KnownHost;
} // namespace vault

namespace app {

// The dialogs that sessions and the controller raise, in the window in front. canAsk() is false
// while no window can show a dialog; every question then counts as refused.
class ConnectAsker {
public:
    virtual ~ConnectAsker() = default;
    virtual bool canAsk() const = 0;
    // Cannot be dismissed; true only when accepted (a changed key is confirmed twice).
    virtual QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion question, bool changed) = 0;
    // A key that differs from the saved entry, shown beside it. Askers that cannot show the saved
    // entry ask as for any changed key.
    virtual QCoro::Task<bool> askChangedHostKey(terminal::HostKeyQuestion question, vault::KnownHost saved)
    {
        Q_UNUSED(saved);
        const bool yes = co_await askHostKey(std::move(question), true);
        co_return yes;
    }
    // Cannot be dismissed; none when the user gave no answers.
    virtual QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion question) = 0;
    struct KeptAnswers {
        QStringList answers;
        bool remember = false;
    };
    // A login's password question with the choice "Remember it for next time" and a note on
    // where it is kept. Askers that cannot offer the choice ask as askPrompts and never remember.
    virtual QCoro::Task<std::optional<KeptAnswers>> askPasswordToKeep(terminal::PromptQuestion question, QString note)
    {
        Q_UNUSED(note);
        const auto answers = co_await askPrompts(std::move(question));
        if (!answers) co_return std::nullopt;
        co_return KeptAnswers{*answers, false};
    }
    // Asked before input goes somewhere risky; dismissing answers false.
    virtual QCoro::Task<bool> askBeforeInput(QString title, QString text, QStringList lines, QString confirm) = 0;
    // "Connect without encryption?"; true for Connect.
    virtual QCoro::Task<bool> askTelnet(QString hostTitle) = 0;
    // "Open the {n} tabs from last time?" with the tabs' names; true for Open tabs.
    virtual QCoro::Task<bool> askRestoreTabs(QStringList names) = 0;
    // "Allow use of your key?" for a forwarded agent's sign request, with Deny and Allow; true
    // only for Allow. Askers that cannot show it refuse.
    virtual QCoro::Task<bool> askAgentUse(QString detail, QString keyLabel, QString requester)
    {
        Q_UNUSED(detail);
        Q_UNUSED(keyLabel);
        Q_UNUSED(requester);
        co_return false;
    }
    // A passing notice that a forwarded agent signed with a key (nothing to answer).
    virtual void showAgentNotice(QString text) { Q_UNUSED(text); }
};

// Asks the user, showing one host-key question at a time across the whole app; an accepted key
// is saved as a known host in the vault the question names. For a saved host, the server's own
// question for the login's password offers to remember the answer; it is stored as the login's
// password once the server accepted it (loggedIn), and forgotten otherwise.
class ConnectDelegate final : public terminal::SessionDelegate {
public:
    // With an owner, the delegate reaches nothing once the owner is gone: a command run can
    // outlive the controller that started it, and so can the model the controller was made with.
    ConnectDelegate(vault::AppData &data, std::function<std::shared_ptr<ConnectAsker>()> asker,
                    std::shared_ptr<vault::Host> host = nullptr, QObject *owner = nullptr)
        : _data(&data), _asker(std::move(asker)), _host(std::move(host)), _owner(owner), _owned(owner != nullptr)
    { }
    ~ConnectDelegate() override { dropAnswer(); }
    QCoro::Task<std::optional<bool>> trustHostKey(terminal::HostKeyQuestion question) override;
    QCoro::Task<std::optional<QStringList>> answerPrompts(terminal::PromptQuestion question) override;

    // The session signed in: a password the user asked to remember is stored now.
    void loggedIn();
    // The session ended before signing in: the password is not kept.
    void dropAnswer();

    // Questions waiting for their turn (for tests and the status of the queue).
    static int waiting();

private:
    QCoro::Task<bool> trust(terminal::HostKeyQuestion question);
    vault::AppData *data() const { return _owned && !_owner ? nullptr : _data; }
    vault::AppData *_data;
    std::function<std::shared_ptr<ConnectAsker>()> _asker;
    std::shared_ptr<vault::Host> _host;
    QPointer<QObject> _owner;
    bool _owned = false;
    std::optional<QString> _toRemember;
};

// Never asks: accepts only a key the vault already knows, answers no prompt.
class QuietDelegate final : public terminal::SessionDelegate {
public:
    explicit QuietDelegate(vault::AppData &data) : _data(&data) { }
    QCoro::Task<std::optional<bool>> trustHostKey(terminal::HostKeyQuestion question) override;
    QCoro::Task<std::optional<QStringList>> answerPrompts(terminal::PromptQuestion question) override;

private:
    vault::AppData *_data; // the root's, which outlives every session
};

// For automatic reconnection, where nobody is asked: a key is accepted only when the vault knows
// the same one, else the reconnection stops with hostKey; any prompt stops it with login.
class UnattendedDelegate final : public terminal::SessionDelegate {
public:
    UnattendedDelegate(vault::AppData &data, std::function<void(ReconnectStop)> stop)
        : _data(&data), _stop(std::move(stop))
    { }
    QCoro::Task<std::optional<bool>> trustHostKey(terminal::HostKeyQuestion question) override;
    QCoro::Task<std::optional<QStringList>> answerPrompts(terminal::PromptQuestion question) override;

private:
    vault::AppData *_data; // the root's, which outlives every session
    std::function<void(ReconnectStop)> _stop;
};

// The saved key of a question's endpoint equals the offered one.
bool keyIsKnown(const vault::AppData &data, const terminal::HostKeyQuestion &question);

} // namespace app
