#include "data/vaults/SyncLine.h"

#include "data/account/AccountTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SyncService.h"

namespace vaults {

QString sectionName(PhoneSection section)
{
    switch (section) {
    case PhoneSection::servers:
        return QStringLiteral("servers");
    case PhoneSection::keys:
        return QStringLiteral("keys");
    case PhoneSection::commands:
        return QStringLiteral("commands");
    case PhoneSection::tunnels:
        return QStringLiteral("tunnels");
    case PhoneSection::fingerprints:
        return QStringLiteral("fingerprints");
    case PhoneSection::workgroups:
        return QStringLiteral("workgroups");
    }
    return {};
}

QString sectionLabel(PhoneSection section, const VaultViewTexts &texts)
{
    const QString name = QStringLiteral("section-") + sectionName(section);
    return texts.t(name.toLatin1().constData());
}

int vaultSectionCount(const vault::AppData &data, PhoneSection section)
{
    switch (section) {
    case PhoneSection::servers:
        return int(data.shownHosts().size());
    case PhoneSection::keys: {
        int count = int(data.shownKeys().size());
        for (const auto &identity : data.shownIdentities())
            if (identity->isVisible) ++count;
        return count;
    }
    case PhoneSection::commands:
        return int(data.shownSnippets().size());
    case PhoneSection::tunnels:
        return int(data.shownPortRules().size());
    case PhoneSection::fingerprints:
        return int(data.shownKnownHosts().size());
    case PhoneSection::workgroups:
        return int(data.workgroups.size());
    }
    return 0;
}

// The state in the account page's words, so that the drawer, the rail and the account say the same.
QString syncStateText(const VaultViewTexts &texts, vault::SyncState state)
{
    return account::AccountTexts(texts.language()).syncLabel(state);
}

QString syncLineText(const VaultViewTexts &texts, int conflicts, vault::SyncState state,
                     const std::optional<QDateTime> &upToDateAt, const QDateTime &now)
{
    if (conflicts > 0) return conflicts == 1 ? texts.t("oneConflict") : texts.t("conflictCount", conflicts);
    if (state != vault::SyncState::upToDate || !upToDateAt) return syncStateText(texts, state);
    // Whole units cut toward zero, from the age in microseconds.
    const qint64 micros = upToDateAt->msecsTo(now) * 1000;
    const qint64 minutes = micros / 60'000'000;
    if (minutes < 1) return texts.t("syncedNow");
    const qint64 hours = minutes / 60, days = hours / 24;
    if (days >= 1) return texts.t("syncedDays", int(days));
    if (hours >= 1) return texts.t("syncedHours", int(hours));
    return texts.t("syncedMinutes", int(minutes));
}

QString syncLineText(const VaultViewTexts &texts, const vault::SyncService &sync,
                     const std::optional<QDateTime> &upToDateAt, const QDateTime &now)
{
    return syncLineText(texts, sync.conflictCount(), sync.state(), upToDateAt, now);
}

bool syncNeedsAttention(int conflicts, vault::SyncState state)
{
    return conflicts > 0 || state == vault::SyncState::failed || state == vault::SyncState::altered;
}

bool syncNeedsAttention(const vault::SyncService &sync)
{
    return syncNeedsAttention(sync.conflictCount(), sync.state());
}

std::function<QDateTime()> &SyncClock::now()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

SyncClock::SyncClock(vault::SyncService &sync, QObject *parent) : QObject(parent), _sync(sync), _last(sync.state())
{
    connect(&_sync, &vault::SyncService::changed, this, [this] {
        const vault::SyncState state = _sync.state();
        if (state == vault::SyncState::upToDate && _last != vault::SyncState::upToDate) _upToDateAt = now()();
        _last = state;
        Q_EMIT changed();
    });
}

} // namespace vaults
