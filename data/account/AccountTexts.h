#pragma once

#include "data/vault/SyncService.h"
#include "l10n/TextTable.h"

#include <QString>

#include <optional>

namespace account {

// The account page's, its sheets' and the sign-out flow's texts in the app's four languages
// ("en", "es", "fr", "it"; English for any other code).
class AccountTexts final {
public:
    explicit AccountTexts(QString language);

    const QString &language() const { return _language; }
    QString t(const char *key) const;
    QString t(const char *key, l10n::TextTable::Pairs values) const;
    // The one, zero or other form of a count text ("key.one", "key.zero", "key.other").
    QString plural(const char *key, qint64 n) const;

    // The sync state in words (profile tab and other screens), the Status row's short text and
    // the Sync footer's detail (none for some states).
    QString syncLabel(vault::SyncState state) const;
    QString syncShort(vault::SyncState state) const;
    std::optional<QString> syncDetail(const vault::SyncService &sync) const;
    // What an account keeps, and how many entries of this vault go into it.
    QString vaultEntries(qint64 n) const;
    // The sign-in and recovery paragraph, naming the web site's host.
    QString twoFactorWhy(const QString &host) const;

private:
    QString _language;
};

// The host name of the web site of the sync server this device uses.
QString webSiteHost(const vault::SyncService &sync);

} // namespace account
