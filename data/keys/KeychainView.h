#pragma once

#include "data/vault/ListChoices.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vault {
class AppData;
class Identity;
class SshKey;
} // namespace vault

namespace keys {

// One item of the keychain: a key or a login.
struct KeychainItem {
    std::shared_ptr<vault::SshKey> key;
    std::shared_ptr<vault::Identity> login;

    const void *stored() const;
    QString id() const;
    std::optional<QString> vaultId() const;
    bool operator==(const KeychainItem &other) const { return stored() == other.stored(); }
};

struct KeychainSection {
    std::optional<QString> name; // "keys", "logins", or a type; none for items without one
    QString title;
    std::vector<KeychainItem> items;
};

// What the desktop keychain page shows of the vault scope: the keys and visible logins, their
// labels, notes and use counts, searched and arranged into sections. What depends on the data
// alone is worked out once per change of the data (refresh), so that a keystroke in the search
// field only filters and sorts.
class KeychainView final {
public:
    KeychainView(const vault::AppData &data, QString language);

    // The view the keychain pages of this data share, kept while the data lives: a page opened
    // again finds its labels and notes worked out.
    static std::shared_ptr<KeychainView> of(const vault::AppData &data, const QString &language);

    // Works the labels, notes, counts and search texts out again; the data changed.
    void refresh();
    // Works them out again only when the data changed since, or the day did (a key's age note).
    void refreshIfStale();

    const std::vector<KeychainItem> &shownKeys() const { return _keys; }
    const std::vector<KeychainItem> &shownLogins() const { return _logins; }
    bool empty() const { return _keys.empty() && _logins.empty(); }
    // The sections of the items matching the query, arranged as the choice says.
    std::vector<KeychainSection> sections(const QString &query, const vault::ListChoice &choice) const;
    // The phone's sections: the keys (by type when so grouped: "keys-" and the type, "keys" for
    // keys without one), then the logins in one section "logins", never grouped.
    std::vector<KeychainSection> phoneSections(const QString &query, const vault::ListChoice &choice) const;

    QString displayName(const KeychainItem &item) const;
    QString kindLabel(const vault::SshKey &key) const;
    // The type label ("Ed25519", "RSA 4096"), the kind label for a key without a public key, "Login".
    QString typeLabel(const KeychainItem &item) const;
    std::optional<QString> note(const QString &keyId) const;
    bool anyNote() const { return !_notes.isEmpty(); }
    int useCount(const QString &id) const { return _uses.value(id); }
    // The display name of the login's key; empty when it has none or it is gone.
    QString keyNameOf(const vault::Identity &login) const;
    // What the login signs in with: its key's name, else "Password" (also for a password held on
    // another device), else "None".
    QString loginWith(const vault::Identity &login) const;
    bool writable(const KeychainItem &item) const;
    // The label of the item's vault beside it, only while shared vaults exist: with "Not verified"
    // for a vault whose key waits for verification, otherwise none while the lists show one vault.
    std::optional<QString> vaultBadge(const std::optional<QString> &vaultId) const;
    const QString &language() const { return _language; }

private:
    bool matches(const KeychainItem &item, const QStringList &words) const;
    // The name and type label each item is sorted by, worked out once per change of the data.
    QString sortName(const KeychainItem &item) const;
    QString sortType(const KeychainItem &item) const;
    QString searchText(const KeychainItem &item, const QHash<QString, QString> &keyNames) const;

    const vault::AppData &_data;
    QString _language;
    bool _stale = false;
    qint64 _day = 0;
    std::vector<KeychainItem> _keys;
    std::vector<KeychainItem> _logins;
    QHash<QString, QString> _notes;
    QHash<QString, int> _uses;
    QHash<const void *, QString> _searchTexts;
    QHash<const void *, QString> _names;
    QHash<const void *, QString> _types;
    // The keys and logins in the order of one sort, kept until the data or the sort changes: a
    // keystroke then only filters them.
    mutable std::optional<vault::ItemSort> _sortedBy;
    mutable std::vector<KeychainItem> _sortedKeys;
    mutable std::vector<KeychainItem> _sortedLogins;
};

} // namespace keys
