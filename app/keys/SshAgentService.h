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

class AppController;

// The app's side of the core library's SSH agent, one service for each application controller;
// at most one of them (the current one) drives the core agent at a time. All of them work on the
// one process-wide preferences object. When the vault is left the controller's service is
// retired for good, and the core agent is cleared if that service was driving it.
class SshAgentService final : public QObject {
    Q_OBJECT

public:
    // The process-wide SSH agent choices.
    static keys::SshAgentPrefs &sharedPrefs();
    // The controller's service, made on first use; it lives as long as the controller.
    static SshAgentService &of(AppController &controller);
    // Retires the controller's service, if it has one; completes at once when it has none.
    static QCoro::Task<void> vaultLeft(AppController &controller);

    AppController &controller() const { return _controller; }
    keys::SshAgentPrefs &prefs() const { return sharedPrefs(); }
    bool retired() const { return _retired; }
    // The core's message when the last call to the core agent failed, for the agent's screen.
    const std::optional<QString> &lastError() const { return _lastError; }

Q_SIGNALS:
    void lastErrorChanged();

private:
    explicit SshAgentService(AppController &controller);
    QCoro::Task<void> retire(bool stop);
    // Stops the core agent and takes away its keys and standing permissions. Every step is
    // tried even when one before it fails, so that a failed stop leaves no keys behind; the
    // first failure is kept as lastError().
    QCoro::Task<void> clearCoreAgent();
    void recordError(const std::exception &error);

    AppController &_controller;
    bool _retired = false;
    std::optional<QString> _lastError;
    // The service that drives the core agent now; made so by the agent's start-up.
    static QPointer<SshAgentService> _current;
};

} // namespace app
