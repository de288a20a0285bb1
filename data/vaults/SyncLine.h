#pragma once

#include "data/vaults/VaultViewTexts.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace vault {
class AppData;
class SyncService;
enum class SyncState;
} // namespace vault

namespace vaults {

// The phone's vault sections, in the drawer's order.
enum class PhoneSection { servers, keys, commands, tunnels, fingerprints, workgroups };
inline constexpr PhoneSection phoneSections[] = {PhoneSection::servers,      PhoneSection::keys,
                                                 PhoneSection::commands,     PhoneSection::tunnels,
                                                 PhoneSection::fingerprints, PhoneSection::workgroups};
// "servers", "keys"…: the section's part of control keys.
QString sectionName(PhoneSection section);
QString sectionLabel(PhoneSection section, const VaultViewTexts &texts);
// The items a section lists in the present scope; workgroups are counted whatever the scope.
int vaultSectionCount(const vault::AppData &data, PhoneSection section);

// The one-line sync summary: the conflicts when there are any, else the state's text unless
// the vault is up to date since a known time, else how long ago that was ("Synced just now"
// under a minute, also for a time after now).
QString syncLineText(const VaultViewTexts &texts, int conflicts, vault::SyncState state,
                     const std::optional<QDateTime> &upToDateAt, const QDateTime &now);
QString syncLineText(const VaultViewTexts &texts, const vault::SyncService &sync,
                     const std::optional<QDateTime> &upToDateAt, const QDateTime &now);
QString syncStateText(const VaultViewTexts &texts, vault::SyncState state);
// Whether the sync wants the user: conflicts, a failed pass, or the vault changed elsewhere.
bool syncNeedsAttention(int conflicts, vault::SyncState state);
bool syncNeedsAttention(const vault::SyncService &sync);

// Remembers when the sync service last became up to date while the clock listened; none until
// then, even when the vault is up to date when the clock starts.
class SyncClock final : public QObject {
    Q_OBJECT

public:
    explicit SyncClock(vault::SyncService &sync, QObject *parent = nullptr);

    const std::optional<QDateTime> &upToDateAt() const { return _upToDateAt; }
    // Every "now" of the sync line; the local time unless a test sets another.
    static std::function<QDateTime()> &now();

Q_SIGNALS:
    void changed();

private:
    vault::SyncService &_sync;
    vault::SyncState _last;
    std::optional<QDateTime> _upToDateAt;
};

} // namespace vaults
