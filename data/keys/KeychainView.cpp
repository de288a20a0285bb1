#include "data/keys/KeychainView.h"

#include "data/keys/KeyNotes.h"
#include "data/keys/KeyTexts.h"
#include "data/keys/KeyWaits.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "data/vault/VaultView.h"

#include <QDateTime>
#include <QRegularExpression>

namespace keys {

const void *KeychainItem::stored() const { return key ? static_cast<const void *>(key.get()) : login.get(); }

QString KeychainItem::id() const { return key ? key->id : login ? login->id : QString(); }

std::optional<QString> KeychainItem::vaultId() const
{
    return key ? key->vaultId : login ? login->vaultId : std::nullopt;
}

namespace {

qint64 utcDay() { return QDateTime::currentSecsSinceEpoch() / 86400; }

} // namespace

KeychainView::KeychainView(const vault::AppData &data, QString language) : _data(data), _language(std::move(language))
{
    refresh();
}

std::shared_ptr<KeychainView> KeychainView::of(const vault::AppData &data, const QString &language)
{
    static QHash<const vault::AppData *, std::shared_ptr<KeychainView>> shared;
    auto &view = shared[&data];
    if (view && view->_language == language) {
        view->refreshIfStale();
        return view;
    }
    const bool known = view != nullptr;
    view = std::make_shared<KeychainView>(data, language);
    if (!known) {
        const vault::AppData *key = &data;
        QObject::connect(&data, &vault::AppData::updated, [key] {
            if (const auto found = shared.constFind(key); found != shared.cend()) (*found)->_stale = true;
        });
        QObject::connect(&data, &QObject::destroyed, [key] { shared.remove(key); });
    }
    return view;
}

void KeychainView::refreshIfStale()
{
    if (_stale || _day != utcDay()) refresh();
}

void KeychainView::refresh()
{
    _stale = false;
    _day = utcDay();
    _keys.clear();
    _logins.clear();
    for (const auto &key : _data.keys)
        if (_data.inScope(key->vaultId)) _keys.push_back({key, nullptr});
    for (const auto &login : _data.identities)
        if (login->isVisible && _data.inScope(login->vaultId)) _logins.push_back({nullptr, login});
    _uses.clear();
    for (const auto &host : _data.hosts) {
        const auto login = _data.effectiveIdentity(*host);
        if (!login) continue;
        _uses[login->id] += 1;
        if (login->keyId) _uses[*login->keyId] += 1;
    }
    _notes = keyNotes(_data, _language);
    // A login's key name by the key's id, once, rather than a look through all keys per login.
    QHash<QString, QString> keyNames;
    for (auto it = _data.keys.rbegin(); it != _data.keys.rend(); ++it)
        keyNames.insert((*it)->id, displayName({*it, nullptr}));
    _searchTexts.clear();
    _names.clear();
    _types.clear();
    _sortedBy.reset();
    _sortedKeys.clear();
    _sortedLogins.clear();
    for (const auto *list : {&_keys, &_logins})
        for (const KeychainItem &item : *list) {
            _searchTexts.insert(item.stored(), searchText(item, keyNames));
            _names.insert(item.stored(), displayName(item));
            _types.insert(item.stored(), typeLabel(item));
        }
}

QString KeychainView::displayName(const KeychainItem &item) const
{
    const KeyTexts t(_language);
    if (item.key) return item.key->label.isEmpty() ? t.t("unnamedKey") : item.key->label;
    if (item.login) return item.login->label.isEmpty() ? t.t("newLogin") : item.login->label;
    return {};
}

std::optional<QString> KeychainView::vaultBadge(const std::optional<QString> &vaultId) const
{
    if (!_data.hasSharedVaults()) return std::nullopt;
    const auto vault = _data.vaultOf(vaultId);
    if (!vault) return std::nullopt;
    const QString label = KeyWaits::vaultName(_data, _language, vault->id);
    if (!vault->id.isEmpty() && _data.unverified.contains(vault->id))
        return KeyTexts(_language).t("vaultNotVerified", {{QStringLiteral("vault"), label}});
    if (_data.scoped()) return std::nullopt;
    return label;
}

QString KeychainView::kindLabel(const vault::SshKey &key) const { return keyKindLabel(key, _language); }

QString KeychainView::typeLabel(const KeychainItem &item) const
{
    if (item.key) return keyListLabel(*item.key, _language);
    return KeyTexts(_language).t("login");
}

std::optional<QString> KeychainView::note(const QString &keyId) const
{
    const auto found = _notes.constFind(keyId);
    if (found == _notes.cend() || found->isEmpty()) return std::nullopt;
    return *found;
}

QString KeychainView::keyNameOf(const vault::Identity &login) const
{
    if (!login.keyId) return {};
    for (const auto &key : _data.keys)
        if (key->id == *login.keyId) return displayName({key, nullptr});
    return {};
}

QString KeychainView::loginWith(const vault::Identity &login) const
{
    if (login.keyId)
        for (const auto &key : _data.keys)
            if (key->id == *login.keyId) return displayName({key, nullptr});
    const KeyTexts t(_language);
    if ((login.password && !login.password->isEmpty()) || login.elsewhere) return t.t("password");
    return t.t("none");
}

bool KeychainView::writable(const KeychainItem &item) const
{
    return (item.key || item.login) && _data.canWriteIn(item.vaultId());
}

QString KeychainView::searchText(const KeychainItem &item, const QHash<QString, QString> &keyNames) const
{
    QStringList fields;
    if (item.key) {
        fields << item.key->label << kindLabel(*item.key);
        if (!item.key->publicKey.isEmpty()) fields << keyTypeLabel(item.key->publicKey);
    } else if (item.login) {
        fields << item.login->label << item.login->username
               << (item.login->keyId ? keyNames.value(*item.login->keyId) : QString());
        if (item.login->password && !item.login->password->isEmpty()) fields << KeyTexts(_language).t("password");
    }
    return fields.join(QLatin1Char(' ')).toLower();
}

std::vector<KeychainSection> KeychainView::sections(const QString &query, const vault::ListChoice &choice) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.trimmed().toLower().split(blanks, Qt::SkipEmptyParts);
    const auto matches = [&](const KeychainItem &item) {
        const QString text = _searchTexts.value(item.stored());
        for (const QString &word : words)
            if (!text.contains(word)) return false;
        return true;
    };
    vault::ItemFacts<KeychainItem> facts;
    facts.name = [this](const KeychainItem &item) { return sortName(item); };
    facts.type = [this](const KeychainItem &item) { return std::optional<QString>(sortType(item)); };
    const KeyTexts t(_language);
    std::vector<KeychainSection> out;
    if (choice.groupBy == vault::ItemGroupBy::none) {
        // Sorted once; a stable sort of the matching items keeps the same order, so filtering
        // the sorted lists gives what sorting the matches would.
        if (_sortedBy != choice.sort) {
            const auto sorted = [&](const std::vector<KeychainItem> &items) {
                auto arranged = vault::VaultView::arrange(items, facts, choice.sort);
                return arranged.empty() ? items : arranged.front().items;
            };
            _sortedKeys = sorted(_keys);
            _sortedLogins = sorted(_logins);
            _sortedBy = choice.sort;
        }
        std::vector<KeychainItem> keys, logins;
        for (const KeychainItem &item : _sortedKeys)
            if (matches(item)) keys.push_back(item);
        for (const KeychainItem &item : _sortedLogins)
            if (matches(item)) logins.push_back(item);
        if (!keys.empty()) out.push_back({QStringLiteral("keys"), t.t("keys"), std::move(keys)});
        if (!logins.empty()) out.push_back({QStringLiteral("logins"), t.t("logins"), std::move(logins)});
        return out;
    }
    std::vector<KeychainItem> keys, logins;
    for (const KeychainItem &item : _keys)
        if (matches(item)) keys.push_back(item);
    for (const KeychainItem &item : _logins)
        if (matches(item)) logins.push_back(item);
    std::vector<KeychainItem> all = keys;
    all.insert(all.end(), logins.begin(), logins.end());
    for (auto &section : vault::VaultView::arrange(all, facts, choice.sort, choice.groupBy))
        out.push_back({section.key, section.key.value_or(t.t("keys")), std::move(section.items)});
    return out;
}

QString KeychainView::sortName(const KeychainItem &item) const
{
    const auto found = _names.constFind(item.stored());
    return found != _names.cend() ? *found : displayName(item);
}

QString KeychainView::sortType(const KeychainItem &item) const
{
    const auto found = _types.constFind(item.stored());
    return found != _types.cend() ? *found : typeLabel(item);
}

bool KeychainView::matches(const KeychainItem &item, const QStringList &words) const
{
    const QString text = _searchTexts.value(item.stored());
    for (const QString &word : words)
        if (!text.contains(word)) return false;
    return true;
}

std::vector<KeychainSection> KeychainView::phoneSections(const QString &query, const vault::ListChoice &choice) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.trimmed().toLower().split(blanks, Qt::SkipEmptyParts);
    std::vector<KeychainItem> keys, logins;
    for (const KeychainItem &item : _keys)
        if (matches(item, words)) keys.push_back(item);
    for (const KeychainItem &item : _logins)
        if (matches(item, words)) logins.push_back(item);
    vault::ItemFacts<KeychainItem> facts;
    facts.name = [this](const KeychainItem &item) { return displayName(item); };
    facts.type = [](const KeychainItem &item) -> std::optional<QString> {
        if (!item.key || item.key->publicKey.trimmed().isEmpty()) return std::nullopt;
        return keyTypeLabel(item.key->publicKey);
    };
    const KeyTexts t(_language);
    const bool byType = choice.groupBy == vault::ItemGroupBy::type;
    std::vector<KeychainSection> out;
    if (!keys.empty()) {
        for (auto &section : vault::VaultView::arrange(keys, facts, choice.sort,
                                                       byType ? vault::ItemGroupBy::type : vault::ItemGroupBy::none)) {
            const bool named = byType && section.key && !section.key->isEmpty();
            out.push_back({named ? QStringLiteral("keys-") + *section.key : QStringLiteral("keys"),
                           !byType     ? t.t("keys")
                               : named ? *section.key
                                       : t.t("kindKey"),
                           std::move(section.items)});
        }
    }
    if (!logins.empty()) {
        vault::ItemFacts<KeychainItem> loginFacts;
        loginFacts.name = facts.name;
        loginFacts.type = [this](const KeychainItem &item) -> std::optional<QString> { return loginWith(*item.login); };
        auto arranged = vault::VaultView::arrange(logins, loginFacts, choice.sort);
        out.push_back(
            {QStringLiteral("logins"), t.t("savedLogins"), arranged.empty() ? logins : arranged.front().items});
    }
    return out;
}

} // namespace keys
