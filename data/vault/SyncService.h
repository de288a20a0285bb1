#pragma once

#include "core_api/Refusal.h"
#include "data/vault/SyncCore.h"
#include "data/vault/SyncSender.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace vault {

class AppData;
class VaultStore;

enum class SyncState { off, syncing, upToDate, altered, offline, failed, signedOut, startedOver, teamTwoFactor };

// Keeps this device's vaults in step with the account on the sync server: decides when a pass
// runs (every 300 s, 2 s after a write, when the core's vault watch signals), calls the core in
// a fixed order, turns failures into a state the screens show, reloads the model when vaults
// changed and purges expired trash. Without an account (this build has no sync server) the core
// refuses with "not_signed_in": that is nothing to sync, and the local vault works on.
class SyncService final : public QObject, public SyncSender {
    Q_OBJECT

public:
    static constexpr int kPeriodSeconds = 300;
    static constexpr int kSoonMilliseconds = 2000;
    // The sync server this device signs in to: the environment's QUORVANE_SYNC_SERVER when set (an
    // override for tests and development copies), else the address chosen in the app; empty when
    // none is chosen: the vault is then local and no request leaves the machine.
    static constexpr const char *kServerVariable = "QUORVANE_SYNC_SERVER";
    static QString defaultServer();
    static bool serverFromEnvironment();
    // A typed server address as the core takes it ("https://" put in front of a bare host name, a
    // trailing "/" dropped); none when it is not an http or https address of a host.
    static std::optional<QString> serverAddress(const QString &typed);
    // Keeps the address chosen in the app (this device's setting; empty: none).
    static void chooseServer(const QString &address);

    SyncService(AppData &data, std::shared_ptr<SyncCore> core, QObject *parent = nullptr);
    ~SyncService() override;

    bool linked() const { return _core->isLinked(); }
    // The linked account's server, else the previous account's; none without either.
    std::optional<QString> serverUrl() const;
    void start();
    void stop();
    QCoro::Task<void> syncNow();
    // A pass runs now: a syncNow() meanwhile folds into one more pass and returns at once.
    bool passRunning() const { return _busy; }
    QCoro::Task<void> sendPendingNow() override;
    bool hasChangesToSend() const override;
    QCoro::Task<void> refreshAccount();
    QCoro::Task<void> refreshEnrolRequests();
    // Signs this device out; false when the server did not hear it (the core sends it later).
    QCoro::Task<bool> signOut();
    QCoro::Task<void> signInAgain(QString password, std::optional<QString> secretKey, std::optional<QString> code);
    QCoro::Task<void> deleteAccount(QString password);
    QCoro::Task<void> leaveOldServer();
    QCoro::Task<std::optional<QString>> webLink(QString path);
    bool takeAccountDeleted();
    void learnServerClock(qint64 serverTimeMs);
    // The controller reports the app being hidden or shown; only heard while syncing runs.
    void appVisibilityChanged(bool visible);

    // Notices shown once.
    std::optional<wire::EnrolRequestItem> takeEnrolRequest();
    QCoro::Task<bool> showEnrolRequest(QString id);
    bool enrolRequestOpen(const QString &id) const;
    void markEnrolShown(const QString &id) { _shownRequests.insert(id); }
    void checkSecretKey();
    std::optional<SecretKeyNotice> takeSecretKeyNotice();

    // Hooks of the app root: the wipe-order check (1 erase, 2 refused and kept) and the erase.
    std::function<QCoro::Task<int>()> wipeCheck;
    std::function<QCoro::Task<void>()> wipe;

    SyncState state() const { return _state; }
    const std::optional<core::Failure> &failure() const { return _failure; }
    int conflictCount() const { return _conflictCount; }
    const std::optional<wire::AccountStatus> &accountStatus() const { return _accountStatus; }
    const std::vector<wire::UnverifiedVaultKey> &unverifiedKeys() const { return _unverifiedKeys; }
    const std::vector<wire::EnrolRequestItem> &enrolRequests() const { return _enrolRequests; }
    bool updateRequired() const { return _updateRequired; }
    bool accountDeleted() const { return _accountDeleted; }
    bool leftOldServer = false;
    bool deviceAdded = false;
    bool wipeRefusedKept() const { return _wipeRefusedKept; }

    static std::optional<QString> safeServerText(const QString &text);
    static bool isOldServer(const std::optional<QString> &url);
    // This installation's id: 16 lower-case hex digits made once and kept in "device-id".
    static QString deviceToken();
    static QString deviceName();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> exchange(uint64_t mine);
    QCoro::Task<bool> vaultsChanged();
    void explain(const core::Failure &failure, SyncState before);
    void signedOutHere(bool restored);
    void accountGone(bool left);
    QCoro::Task<void> checkWipe();
    void scheduleSoon();
    void watchVaults();
    void stopWatch();
    void pause();
    void resume();
    QCoro::Task<void> round();
    QCoro::Task<void> readStatus(uint64_t mine);
    VaultStore *vaultStore() const;
    bool current(uint64_t mine) const { return _generation == mine; }
    void setState(SyncState state);

    AppData &_data;
    std::shared_ptr<SyncCore> _core;
    SyncState _state = SyncState::off;
    std::optional<core::Failure> _failure;
    int _conflictCount = 0;
    std::optional<wire::AccountStatus> _accountStatus;
    std::vector<wire::UnverifiedVaultKey> _unverifiedKeys;
    std::vector<wire::EnrolRequestItem> _enrolRequests;
    bool _updateRequired = false;
    bool _accountDeleted = false;
    bool _wipeRefusedKept = false;
    bool _alteredSeen = false;
    bool _busy = false;
    bool _again = false;
    uint64_t _generation = 0;
    bool _reloadAgain = false;
    bool _paused = false;
    bool _watchWasOn = false;
    bool _oldServerChecked = false;
    bool _listening = false;
    bool _wipeChecking = false;
    QTimer *_periodic = nullptr;
    QTimer *_soon = nullptr;
    std::optional<core::EventStream<std::string>> _watch;
    QSet<QString> _shownRequests;
    std::optional<QString> _showAgainId;
    std::optional<SecretKeyNotice> _pendingNotice;
    QSet<int> _takenNotices;
};

} // namespace vault
