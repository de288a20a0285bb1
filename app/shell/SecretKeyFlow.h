#pragma once

#include "app/enrolment/UnlockHelp.h"
#include "app/enrolment/service/FirstOpenController.h"
#include "app/shell/VaultLocation.h"
#include "data/account/AccountSwitch.h"
#include "data/enrolment/KitInfo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QUrl;

namespace shell {

// A recovery kit the user has not yet confirmed keeping.
using KitInfo = enrolment::KitInfo;

// The account of a locked vault, as the core reads it from the vault file.
struct LockedAccount {
    QString server;
    QString email;
};

// The vault-opening flows on one location, over the core library: making the local vault,
// opening it with its password, the recovery kit, and taking a vault off this device (removed or
// set aside). Every step that fails throws the core's error, which carries the text to show.
class SecretKeyFlow final {
public:
    // The placeholder address that marks a vault of no account.
    static constexpr const char *kLocalEmail = "local@vault.invalid";
    // A new vault password must score at least this (0 to 4) with the core's estimate.
    static constexpr int kLeastStrength = 2;

    explicit SecretKeyFlow(VaultLocation location) : _location(std::move(location)) { }

    const VaultLocation &location() const { return _location; }

    // Makes the local vault that `password` opens and keeps its Secret Key in the Secret Key
    // store. The vault is open afterwards; the kit is the core's unseen kit until kitSeen(). Once
    // the vault exists the kit is answered whatever else fails (`keyStored` false when the store
    // refused it): a vault whose kit was lost could never be opened elsewhere.
    QCoro::Task<KitInfo> create(QString password);
    // Opens the vault with its password and a typed Secret Key (kept once the vault opened),
    // else the stored one.
    QCoro::Task<void> unlock(QString password, std::optional<QString> secretKey = std::nullopt);
    // Opens the vault without its password, from the copy the core keeps for this device once
    // the password was proved here, with the stored Secret Key if any. Stores nothing.
    QCoro::Task<void> unlockRemembered();
    // Signs in to an account on `server`, writes and opens its vault here and keeps its Secret
    // Key; the kit when the core made a new one.
    QCoro::Task<std::optional<KitInfo>> signIn(QString server, QString email, QString password,
                                               std::optional<QString> secretKey, std::optional<QString> totp,
                                               bool keepAccount);
    // Checks a sign-in to an account on `server` while another vault stays open here, touching
    // nothing on the device; finishSignIn() writes and opens its vault (once the open one is set
    // aside) and keeps its Secret Key, dropSignIn() ends the checked sign-in.
    QCoro::Task<std::optional<KitInfo>> checkSignIn(QString server, QString email, QString password,
                                                    std::optional<QString> secretKey, std::optional<QString> totp,
                                                    bool keepAccount);
    QCoro::Task<void> finishSignIn();
    static QCoro::Task<void> dropSignIn();
    // Puts a set-aside copy back in the vault's place with its Secret Key: a switch that failed.
    QCoro::Task<void> putBack(QString aside);
    // Deletes a set-aside copy.
    QCoro::Task<void> deleteAside(QString aside);
    // What settling the vault of before after an account switch does on this location; `reload`
    // reads the open vault's model again.
    account::SettleOps settleOps(std::function<QCoro::Task<void>()> reload) const;
    // Whether this device still holds the keys of a deleted account.
    static bool keysOfDeletedAccount();
    // Starts the account over on `server` with a new, empty vault: the vault of before leaves
    // this device, the new Secret Key is kept, and this device signs in to the new vault.
    // enrolment::StartOverSignInFailed when only that sign-in failed (the account is started over).
    QCoro::Task<std::optional<KitInfo>> startOver(QString server, QString email, QString code, QString password,
                                                  std::optional<QString> totp);
    // Recovers the account on `server` with the kit the core read (its reference), writes its
    // vault here with `password`, keeps the new Secret Key and answers the new kit.
    QCoro::Task<KitInfo> accountRecover(QString server, QString email, std::optional<QString> code, QString kit,
                                        QString password);
    // What the first-open wizard runs on this location, against `server` (the sync server of the
    // settings when empty).
    enrolment::FirstOpenApi firstOpenApi(QString server = {}) const;
    // Opens the system browser for a single sign-on run; tests put their own browser in place.
    static std::function<void(const QUrl &)> &browserOpener();
    // The strength of a new vault password, 0 to 4.
    static QCoro::Task<int> strength(QString password);

    // The recovery kit the user has not confirmed, or none.
    std::optional<KitInfo> unseenKit() const;
    void kitSeen() const;

    // Removes the vault from this device: the core removes it, then its device traces are
    // wiped and the stored Secret Key is forgotten. A failure of the removal itself throws (and
    // nothing else is done); a failure to forget the key is logged.
    QCoro::Task<void> removeLocal();
    // Sets the local vault aside with its Secret Key, takes the device traces along into the new
    // set-aside copy (they are wiped when the copy cannot be told), forgets the stored Secret Key
    // (the copy holds it) and answers the aside name.
    QCoro::Task<QString> setAside();
    // Merges the set-aside copy `name` into the open vault, opened with `password` (else with
    // the copy this device remembers), and carries its device traces over; after a failure the
    // copy keeps its traces. Answers how many entries came in.
    QCoro::Task<uint64_t> mergeAside(QString name, std::optional<QString> password);

    // Whether an error is the core's refusal of a damaged vault file.
    static bool isVaultDamaged(const std::exception &error);
    // Whether the core asked for the Secret Key ("secret_key_required").
    static bool isSecretKeyNeeded(const std::exception &error);
    // Whether the stored Secret Key belongs to another account now ("secret_key_other_account").
    static bool isStoredKeyChanged(const std::exception &error);

    // The locked vault's account and team, read without opening it; none without a vault file
    // or on any failure.
    QCoro::Task<std::optional<LockedAccount>> lockedAccount() const;
    QCoro::Task<std::optional<QString>> lockedTeamName() const;
    // Recovers the locked vault of this device with the kit the core read (its reference: the
    // recovery code never passes through here) and a new password; keeps the new Secret Key and
    // answers the new kit. enrolment::RecoveryKitNotMade when no recovery code came back.
    QCoro::Task<KitInfo> recover(std::optional<QString> emailCode, QString kit, QString password);
    // Sets a damaged vault file aside, so that a sign-in can bring the vault back from sync.
    QCoro::Task<void> setAsideDamaged();
    // What the lock screen's recovery runs on this location.
    enrolment::UnlockHelpApi unlockHelpApi() const;
    // The core's canonical Secret Key of a typed one; throws when the text is no Secret Key.
    static QString normalizeSecretKey(const QString &text);
    // Whether a signed-out-for-security notice waits; the core forgets it as it answers true.
    bool takeSecuredNotice() const;
    // Ends this device's session on the account's server, before the vault leaves the device.
    // False when the server could not be told (offline, or it refused); the device is signed out
    // here whatever the answer. True also when no account is linked.
    QCoro::Task<bool> signOutOnServer();

private:
    QCoro::Task<void> forgetStoredKey() const;

    VaultLocation _location;
};

} // namespace shell
