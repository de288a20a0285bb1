#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <optional>

namespace keys {
class SshAgentPrefs;
}

namespace app {

class OpenVault;

// The app's side of the core library's SSH agent, one service for each open vault (a child of its
// controller); at most one of them (the current one) drives the core agent at a time. All of them
// work on the one process-wide preferences object. When the vault is left its service is retired
// for good, and the core agent is cleared if that service was driving it.
class SshAgentService final : public QObject {
    Q_OBJECT

public:
    // The process-wide SSH agent choices.
    static keys::SshAgentPrefs &sharedPrefs();
    // The open vault's service, made on first use; it lives as long as the vault's controller.
    static SshAgentService &of(OpenVault &vault);
    // Retires the open vault's service, if it has one; completes at once when it has none.
    static QCoro::Task<void> vaultLeft(OpenVault &vault);

    OpenVault &vault() const { return _vault; }
    keys::SshAgentPrefs &prefs() const { return sharedPrefs(); }
    bool retired() const { return _retired; }
    // The core's message when the last call to the core agent failed, for the agent's screen.
    const std::optional<QString> &lastError() const { return _lastError; }

Q_SIGNALS:
    void lastErrorChanged();

private:
    explicit SshAgentService(OpenVault &vault);
    QCoro::Task<void> retire(bool stop);
    // Stops the core agent and takes away its keys and standing permissions. Every step is
    // tried even when one before it fails, so that a failed stop leaves no keys behind; the
    // first failure is kept as lastError().
    QCoro::Task<void> clearCoreAgent();
    void recordError(const std::exception &error);

    OpenVault &_vault;
    bool _retired = false;
    std::optional<QString> _lastError;
    // The service that drives the core agent now; made so by the agent's start-up.
    static QPointer<SshAgentService> _current;
};

} // namespace app
