#pragma once

#include "app/kit/ExtensionPoint.h"
#include "core_api/wire/records/SshAgentRecords.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;
class QWidget;

namespace keys {
class AgentTexts;
class SshAgentPrefs;
struct KeyAgentChoice;
} // namespace keys

namespace vault {
class SshKey;
}

namespace app {

class AppLock;
class OpenVault;

// One finished signature request, as the settings page lists it.
struct AgentUse {
    QDateTime at;
    QString key;
    QString app;
    QString purpose;
    bool signedIt = false;
};

// What the approval dialog shows of one request.
struct AgentApproval {
    QString app;
    QString key;
    QString fingerprint;
    QString purpose;
    QString chain;
    QString process;
    QString signer;
    QString policy;
    int minutes = 0;
    bool locked = false;
    bool interactive = false;
    QString scope;
};

// One asking program paused after refusals in a row.
struct AgentPause {
    QString asker;
    std::chrono::milliseconds left{0};
    QString name;
    int refused = 0;
};

// What the service shows on screen (the keys area's screens, which its join provides): the window
// to ask in, and the approval dialog. While the point is unfilled no question can be shown, so
// every request is refused.
class AgentScreens {
public:
    virtual ~AgentScreens() = default;
    // The detached window in front, else the main window; none when there is no window.
    virtual QWidget *window() = 0;
    // Brings the app to the front (a failure is ignored).
    virtual void front() = 0;
    // Shows the approval dialog for a request in `window`; `closer` receives a function that
    // closes it from outside. Completes with the dialog's answer, or none when it was closed.
    virtual QCoro::Task<std::optional<bool>> ask(QWidget *window, uint64_t requestId, AgentApproval approval,
                                                 bool touch, std::function<QCoro::Task<bool>()> onAllow,
                                                 std::function<void(std::function<void()>)> closer) = 0;
    // Tells in `window` that another program changed the choices file and the safe choices stand;
    // completes when it is closed.
    virtual QCoro::Task<void> tellTampered(QWidget *window) = 0;
    // Asks in `window` for a security key's PIN, with the message naming the program and key
    // and whether the PIN given last was wrong; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> askPin(QWidget *window, QString message, bool wrong) = 0;
    // Shows in `window` that the security key wants a touch, until the request ends; `closer`
    // receives the function that removes the prompt.
    virtual void touch(QWidget *window, uint64_t requestId, QString message,
                       std::function<void(std::function<void()>)> closer) = 0;
};
kit::ExtensionPoint<AgentScreens> &agentScreens();

// The app's side of the core library's SSH agent, one service for each open vault (a child of its
// controller); at most one of them (the current one) drives the core agent at a time. All of them
// work on the one process-wide preferences object. It hands the core the vault keys the user
// offers, starts and stops the agent, locks it with the app, answers its questions and keeps the
// recent uses. When the vault is left its service is retired for good, and the core agent is
// cleared if that service was driving it.
class SshAgentService final : public QObject {
    Q_OBJECT

public:
    // The process-wide SSH agent choices.
    static keys::SshAgentPrefs &sharedPrefs();
    // The open vault's service, made on first use; it lives as long as the vault's controller.
    static SshAgentService &of(OpenVault &vault);
    // Retires the open vault's service, if it has one; completes at once when it has none.
    static QCoro::Task<void> vaultLeft(OpenVault &vault);
    // The key services of a vault just opened: cleans an old set-up (nothing on Linux) and starts
    // the agent service with the app lock it follows.
    static QCoro::Task<void> startKeyServices(OpenVault &vault, AppLock *lock);
    // Whether the owner check can use a fingerprint; the host's answer by default.
    static std::function<QCoro::Task<bool>()> hasTouchId;
    // The monotonic clock of the refusal pauses (tests move their own).
    static std::function<std::chrono::milliseconds()> clock;
    // How long the tamper notice waits between its looks for a window to show in.
    static std::chrono::milliseconds tamperLookEvery;

    OpenVault &vault() const { return _vault; }
    keys::SshAgentPrefs &prefs() const { return sharedPrefs(); }
    bool retired() const { return _retired; }
    // The core's message when the final clearing of the core agent failed.
    const std::optional<QString> &lastError() const { return _lastError; }

    // Loads the choices, follows the vault and the lock and starts the agent when it is on;
    // runs once.
    QCoro::Task<void> init(AppLock *lock = nullptr);
    bool running() const { return _running; }
    const std::optional<QString> &socketPath() const { return _socketPath; }
    const std::optional<QString> &error() const { return _error; }
    const std::deque<AgentUse> &recentUses() const { return _recentUses; }
    bool locked() const;

    // The vault keys the agent can use here, in vault order.
    std::vector<const vault::SshKey *> usableKeys() const;
    // Hands the offered keys to the core (a lock call while the app is locked).
    QCoro::Task<std::vector<std::string>> pushKeys();

    QCoro::Task<void> setOn(bool on);
    void setRememberInTerminals(bool on);
    // ~/.ssh/config for this agent; throws the core's failure.
    wire::SshConfigInfo config() const;
    QCoro::Task<std::optional<std::string>> installConfig();
    // Takes the agent's lines out of ~/.ssh/config; answers the copy's path.
    QCoro::Task<std::optional<std::string>> removeConfig();

    // The key import from ~/.ssh: the files found, the text of one, the public key a file gives
    // with its passphrase (none when it does not open), the vault's public keys in their normal
    // form, whether a stored key is the text read, and deleting a file the vault now holds.
    std::vector<wire::FoundSshKey> scanKeys() const;
    QString readKey(const QString &path) const;
    std::optional<QString> publicOf(const QString &text, const QString &passphrase,
                                    const std::optional<QString> &found) const;
    QSet<QString> vaultPublicKeys() const;
    static bool sameSecret(const QString &stored, const QString &text);
    QCoro::Task<void> deleteOriginal(QString path, QString text);

    // The refusal pauses and the settings page's operations on choices and standing rules.
    std::vector<AgentPause> pauses() const;
    bool pausedNow(const QString &asker) const;
    void resume(const QString &asker);
    void setChoice(const QString &keyId, const keys::KeyAgentChoice &choice);
    void forgetAlways(const QString &keyId, const std::optional<QString> &appId = std::nullopt,
                      const std::optional<QString> &scope = std::nullopt);
    QString placeOf(const QString &scope) const;

    // The texts of a request.
    static QString askerOf(const wire::SshAgentEventApprove &event);
    static std::vector<wire::AgentProcess> shownChain(const std::vector<wire::AgentProcess> &chain);
    AgentApproval approvalOf(const wire::SshAgentEventApprove &event, const keys::AgentTexts &texts) const;
    QString purposeText(const keys::AgentTexts &texts, const std::optional<std::string> &hostFingerprint,
                        const std::optional<std::string> &ns, const std::string &purpose,
                        const std::optional<std::string> &user,
                        const std::optional<std::string> &hostKey = std::nullopt) const;
    std::optional<QString> serverFor(const std::optional<QString> &hostKey,
                                     const std::optional<QString> &hostFingerprint) const;

    // One event of the core agent (the stream's handler; tests feed their own).
    void onEvent(const wire::SshAgentEvent &event);

Q_SIGNALS:
    void changed();
    void lastErrorChanged();

private:
    explicit SshAgentService(OpenVault &vault);
    QCoro::Task<void> start();
    QCoro::Task<void> retire(bool stop);
    // Stops the core agent and takes away its keys and standing permissions. Every step is
    // tried even when one before it fails, so that a failed stop leaves no keys behind; the
    // first failure is kept as lastError().
    QCoro::Task<void> clearCoreAgent();
    void recordError(const std::exception &error);
    void dataChanged();
    // The notice that the choices file was changed elsewhere, once a window can show it.
    QCoro::Task<void> sayTampered();
    void lockChanged();
    QCoro::Task<void> approve(wire::SshAgentEventApprove event);
    QCoro::Task<void> securityKeyPin(wire::SshAgentEventSecurityKeyPin event);
    void securityKeyTouch(const wire::SshAgentEventSecurityKeyTouch &event);
    QCoro::Task<void> answerApproval(uint64_t requestId, bool allow);
    void answered(const QString &asker, bool allowed);
    bool takeEnded(uint64_t requestId);
    QCoro::Task<bool> waitForUnlock(uint64_t requestId);
    void sendAlways();
    template<class T> QCoro::Task<T> ask(QCoro::Task<T> call);

    OpenVault &_vault;
    QPointer<AppLock> _lock;
    bool _initialised = false;
    bool _retired = false;
    bool _running = false;
    bool _wasLocked = false;
    std::optional<QString> _socketPath;
    std::optional<QString> _error;
    std::optional<QString> _lastError;
    std::deque<AgentUse> _recentUses;
    bool _listening = false;
    std::function<void()> _cancelEvents;
    QTimer *_debounce = nullptr;
    std::map<uint64_t, std::function<void()>> _prompts;
    std::set<uint64_t> _ended;
    int _pending = 0;
    // Per asking program, oldest first.
    std::vector<std::pair<QString, QString>> _names;
    std::vector<std::pair<QString, int>> _refusals;
    std::vector<std::pair<QString, std::chrono::milliseconds>> _pausedUntil;
    std::map<QString, int> _blocked;
    std::vector<QMetaObject::Connection> _listeners;
    // The service that drives the core agent now; made so by the agent's start-up.
    static QPointer<SshAgentService> _current;
};

} // namespace app
