#pragma once

#include "core_api/wire/records/CommonRecords.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace vault {
class AppData;
class SyncCore;
class SyncService;
} // namespace vault

namespace app {

class SessionAlerts;
class TmuxService;

// The application controller of one open vault: made by the root with the vault's model, it owns
// the services that live as long as the vault is open and ends them when the vault is left. It
// grows with the session features (tabs, windows, tunnels, recordings, histories) that it will
// own; today it holds the sync service, the user's language and the logins held for open
// sessions while the app is locked.
class AppController final : public QObject {
    Q_OBJECT

public:
    // The SSH hop of a host and its jump hops, held so that open sessions can reconnect while
    // the vault's secrets are set aside.
    struct HeldLogin {
        std::optional<wire::SshHop> hop;
        std::vector<wire::SshHop> jumps;
    };

    // `syncCore` defaults to the loaded core library's account and sync operations.
    explicit AppController(vault::AppData &data, std::shared_ptr<vault::SyncCore> syncCore = nullptr,
                           QObject *parent = nullptr);
    ~AppController() override;

    vault::AppData &data() const { return _data; }
    vault::SyncService &sync() const { return *_sync; }
    TmuxService &tmux() const { return *_tmux; }
    SessionAlerts &alerts() const { return *_alerts; }

    // The user's language ("en", "es", "fr" or "it"), set by the shell.
    const QString &language() const { return _language; }
    void setLanguage(const QString &code) { _language = code; }

    // Set once the vault is being left; closed tabs are no longer remembered then.
    bool ending() const { return _ending; }
    // Ends every session and service of the vault. May fail.
    QCoro::Task<void> endEverything();

    const QHash<QString, HeldLogin> &heldLogins() const { return _heldHops; }
    // Forgets the held logins and asks the core to release the secrets it kept readable for
    // them; the core's answer is not awaited and its failure is ignored.
    void releaseHeldLogins();

private:
    vault::AppData &_data;
    vault::SyncService *_sync;
    QString _language = QStringLiteral("en");
    bool _ending = false;
    QHash<QString, HeldLogin> _heldHops;
    SessionAlerts *_alerts;
    TmuxService *_tmux;
};

} // namespace app
