#pragma once

#include "core_api/wire/records/VaultRecords.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace vault {
class AppData;
}

namespace keys {

// A team member as the key-wait notice matches it: who, and whether a key of theirs exists.
struct KeyWaitMember {
    QString id;
    QString email;
    bool hasKey = false;
};

// One shared vault whose key this device has not verified yet, as the notice shows it.
struct KeyWait {
    QString vaultId;
    QString vaultName;
    std::optional<QString> memberId;    // the member whose key has the vault's fingerprint
    std::optional<QString> memberEmail; // set exactly when memberId is
    bool hasContent = false;            // the vault already holds content from that key
    bool operator==(const KeyWait &) const = default;
};

// The list of vault keys waiting for verification that each sync reports, turned into lines:
// the member a fingerprint belongs to, the vault's label and the line's text in four languages.
class KeyWaits final {
public:
    // Asks the core for a member's key fingerprint; fails with the core's message.
    using FingerprintOf = std::function<QCoro::Task<QString>(const QString &memberId)>;

    // Blanks removed, upper case: fingerprints that differ only so are the same.
    static QString plain(const QString &fingerprint);
    // Vault id "/" fingerprint of every entry, joined by ",": what decides whether to work again.
    static QString signature(const std::vector<wire::UnverifiedVaultKey> &list);
    // The waits in the list's order. Member fingerprints are asked one at a time, only when the
    // list is not empty; a member whose fingerprint cannot be had is left out of the matching.
    static QCoro::Task<std::vector<KeyWait>> build(std::vector<wire::UnverifiedVaultKey> list, QSet<QString> unverified,
                                                   std::vector<KeyWaitMember> members,
                                                   std::function<QString(const QString &)> vaultName,
                                                   FingerprintOf fingerprintOf);
    // The vault's label ("Personal", "Team", its name fit to show), "Shared vault" for one this
    // device does not know.
    static QString vaultName(const vault::AppData &data, const QString &language, const QString &vaultId);
    static QString text(const QString &language, const KeyWait &wait);
    // The core's answers: a member's key fingerprint; the members of the team overview (none
    // without an overview or a team, as before an account is signed in); marking a member's key
    // verified (fails with the core's message).
    static QCoro::Task<QString> coreFingerprint(const QString &memberId);
    static QCoro::Task<std::vector<KeyWaitMember>> coreMembers();
    static QCoro::Task<void> markVerified(const QString &memberId, const QString &fingerprint);
};

} // namespace keys
