#include "data/vault/VaultStore.h"

#include "data/vault/AppData.h"
#include "data/vault/EntityRenderer.h"
#include "data/vault/SecretWipe.h"
#include "data/vault/VaultCore.h"

#include "core_api/wire/WipedDump.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace vault {

VaultStore::VaultStore(std::shared_ptr<VaultCore> core) : _core(std::move(core)) { }

VaultStore::~VaultStore() = default;

namespace {

class Retired final : public QObject {
public:
    Retired(std::unique_ptr<AppData> data, std::unique_ptr<VaultStore> store)
        : _data(std::move(data)), _store(std::move(store))
    { }
    ~Retired() override
    {
        _data.reset();
        _store.reset();
    }

private:
    std::unique_ptr<AppData> _data;
    std::unique_ptr<VaultStore> _store;
};

} // namespace

void retire(std::unique_ptr<AppData> data, std::unique_ptr<VaultStore> store)
{
    if (!store || !store->busy() || !QCoreApplication::instance()) {
        data.reset();
        store.reset();
        return;
    }
    const WorkQueue &queue = store->queue();
    VaultStore *watched = store.get();
    auto *retired = new Retired(std::move(data), std::move(store));
    QObject::connect(&queue, &WorkQueue::advanced, retired, [retired, watched] {
        if (watched->busy()) return;
        // The write that just ended may queue another as it unwinds: looked at again then.
        QTimer::singleShot(0, retired, [retired, watched] {
            if (!watched->busy()) delete retired;
        });
    });
}

const Json &VaultStore::Stored::content() const
{
    if (!_parsed) parse();
    return _content;
}

Json &VaultStore::Stored::editContent()
{
    if (!_parsed) parse();
    return _content;
}

VaultStore::Stored::~Stored()
{
    SecretWipe::wipe(_content);
    SecretWipe::wipe(_text);
    SecretWipe::wipe(written);
}

VaultStore::Stored &VaultStore::Stored::operator=(Stored other) noexcept
{
    // What this held goes with `other`, whose destructor wipes it.
    std::swap(uuid, other.uuid);
    std::swap(vaultId, other.vaultId);
    std::swap(writtenIsContent, other.writtenIsContent);
    std::swap(baselineMark, other.baselineMark);
    std::swap(written, other.written);
    std::swap(_content, other._content);
    std::swap(_text, other._text);
    std::swap(_parsed, other._parsed);
    return *this;
}

std::string VaultStore::Stored::contentText() const { return _parsed ? wire::wipedDump(_content) : _text; }

bool VaultStore::Stored::writtenIs(const std::string &text) const
{
    if (!writtenIsContent) return written == text;
    if (!_parsed) return _text == text;
    std::string mine = wire::wipedDump(_content);
    const bool same = mine == text;
    SecretWipe::wipe(mine);
    return same;
}

void VaultStore::Stored::setContent(Json content)
{
    SecretWipe::wipe(_content);
    _content = std::move(content);
    _parsed = true;
    SecretWipe::wipe(_text);
    _text.shrink_to_fit();
}

void VaultStore::Stored::parse() const
{
    // The text is what this store dumped from a parsed content, so it parses.
    _content = Json::parse(_text);
    _parsed = true;
    SecretWipe::wipe(_text);
    _text.shrink_to_fit();
}

void VaultStore::Stored::compact()
{
    if (!_parsed) return;
    _text = wire::wipedDump(_content);
    SecretWipe::wipe(_content);
    _parsed = false;
}

namespace {

// Reads one field of an object's text and stops there, so a render that wants one field of a
// compact entity does not parse all of it. Finds only a text at the top level, as looseString.
struct FieldOfText {
    std::string_view wanted;
    int depth = 0;
    bool atWanted = false;
    std::optional<std::string> found;

    // Any other value under the wanted key ends the search with nothing.
    bool other()
    {
        if (!atWanted) return true;
        atWanted = false;
        return false;
    }
    bool null() { return other(); }
    bool boolean(bool) { return other(); }
    bool number_integer(Json::number_integer_t) { return other(); }
    bool number_unsigned(Json::number_unsigned_t) { return other(); }
    bool number_float(Json::number_float_t, const std::string &) { return other(); }
    bool binary(Json::binary_t &) { return other(); }
    bool string(std::string &text)
    {
        if (!atWanted) return true;
        found = std::move(text);
        return false;
    }
    bool start_object(std::size_t)
    {
        ++depth;
        return other();
    }
    bool start_array(std::size_t)
    {
        ++depth;
        return other();
    }
    bool end_object()
    {
        --depth;
        return true;
    }
    bool end_array()
    {
        --depth;
        return true;
    }
    bool key(std::string &name)
    {
        atWanted = depth == 1 && name == wanted;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }
};

} // namespace

std::optional<QString> VaultStore::Stored::textField(const char *key) const
{
    if (_parsed) return JsonFields::looseString(_content, key);
    FieldOfText reader{key};
    Json::sax_parse(_text, &reader);
    if (!reader.found) return std::nullopt;
    return JsonFields::fromJsonText(Json(std::move(*reader.found)));
}

const VaultStore::Stored *VaultStore::stored(const QString &key) const
{
    const auto it = _stored.constFind(key);
    return it == _stored.constEnd() ? nullptr : &*it;
}

QCoro::Task<void> VaultStore::load(AppData &data)
{
    co_await loadInto(data);
    co_await restoreMoves(data);
}

QCoro::Task<void> VaultStore::save(AppData &data)
{
    try {
        const WorkQueue::Operation operation = [this, &data]() { return flush(data); };
        co_await _queue.run(operation);
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        qDebug().noquote() << QStringLiteral("Vault write failed: ") + QString::fromUtf8(error.what());
        throw;
    }
}

QCoro::Task<void> VaultStore::reload(AppData &data)
{
    try {
        const WorkQueue::Operation operation = [this, &data]() -> QCoro::Task<void> {
            if (_secretsAside) co_return;
            // An edit made while the vault loads is in the model the load replaces: it is written
            // against the map it was made on, and the vault loaded again to bring it back. Edits
            // that outrun every load leave the model as it stands, to be reloaded later.
            for (int round = 1;; ++round) {
                const uint64_t changesBefore = data.changeCount();
                co_await flush(data);
                // A failed load keeps the map of the model as it stands, so the next write does
                // not take every item for new.
                State previous = saveState();
                // Items read again take their entities' ids: moves still waiting follow them.
                const QHash<QString, QString> movedBefore = data.movedItems;
                QHash<QString, QString> moved;
                for (auto it = movedBefore.cbegin(); it != movedBefore.cend(); ++it) {
                    const Stored *from = stored(it.key());
                    const Stored *to = stored(it.value());
                    moved.insert(from ? from->uuid : it.key(), to ? to->uuid : it.value());
                }
                data.movedItems = moved;
                mapChanged();
                _order.clear();
                _stored.clear();
                AppData fresh;
                try {
                    co_await loadInto(fresh);
                    co_await settleMoves(data, fresh);
                } catch (...) {
                    restoreState(std::move(previous));
                    data.movedItems = movedBefore;
                    throw;
                }
                if (data.changeCount() == changesBefore) {
                    data.replaceWith(fresh);
                    co_return;
                }
                restoreState(std::move(previous));
                data.movedItems = movedBefore;
                if (round == kReloadRounds)
                    throw std::runtime_error("The vault was not read again: it kept changing on this device meanwhile");
            }
        };
        co_await _queue.run(operation);
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        qDebug().noquote() << QStringLiteral("Vault reload failed: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> VaultStore::forgetSecrets(AppData &data)
{
    try {
        const WorkQueue::Operation operation = [this, &data]() { return doForget(data); };
        co_await _queue.run(operation);
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        throw;
    }
}

QCoro::Task<void> VaultStore::restoreSecrets(AppData &data)
{
    _restoreWanted = true;
    try {
        const WorkQueue::Operation operation = [this, &data]() { return doRestore(data); };
        co_await _queue.run(operation);
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        qDebug().noquote() << QStringLiteral("Vault secrets not read again");
        throw;
    }
}

void VaultStore::remember(const QString &key, const QString &uuid, Json content)
{
    remember(key, uuid, _entityVaults.value(uuid, std::nullopt), std::move(content));
}

void VaultStore::remember(const QString &key, const QString &uuid, const std::optional<QString> &vaultId, Json content)
{
    mapChanged();
    Stored stored(uuid, vaultId, std::move(content));
    // One lookup: emplace replaces the entity a key named before, and only a new key grows the
    // map. (emplace, not insert: insert would copy the content.)
    const qsizetype before = _stored.size();
    _stored.emplace(key, std::move(stored));
    if (_stored.size() != before) _order << key;
}

void VaultStore::forget(const QString &key)
{
    mapChanged();
    if (_stored.remove(key) > 0) _order.removeOne(key);
}

void VaultStore::recordFailure(const QString &text)
{
    _lastError = text;
    ++_failureCount;
}

VaultStore::State VaultStore::saveState() const
{
    return State{_order, _stored, _entityVaults, _readOnlyVaults, _personalVaultId, _localCopies};
}

void VaultStore::restoreState(State state)
{
    mapChanged();
    _order = std::move(state.order);
    _stored = std::move(state.stored);
    _entityVaults = std::move(state.entityVaults);
    _readOnlyVaults = std::move(state.readOnlyVaults);
    _personalVaultId = std::move(state.personalVaultId);
    _localCopies = std::move(state.localCopies);
}

bool VaultStore::sameVault(const std::optional<QString> &uuid, const std::optional<QString> &vaultId) const
{
    if (!uuid) return true;
    const auto it = _entityVaults.constFind(*uuid);
    return it == _entityVaults.constEnd() || *it == vaultId;
}

QString VaultStore::tagKey(const QString &name, const std::optional<QString> &vaultId)
{
    return vaultId ? QStringLiteral("tag:") + *vaultId + QLatin1Char(':') + name : QStringLiteral("tag:") + name;
}

QString VaultStore::packageKey(const QString &name, const std::optional<QString> &vaultId)
{
    return vaultId ? QStringLiteral("pkg:") + *vaultId + QLatin1Char(':') + name : QStringLiteral("pkg:") + name;
}

Json VaultStore::merge(const Json &stored, const Json &content)
{
    Json merged = stored.is_object() ? stored : Json::object();
    for (const auto &[key, value] : content.items()) merged[key] = value;
    return merged;
}

namespace {

// Equal values that also dump to the same text: same types all the way down (1 and 1.0 compare
// equal as JSON but are written differently; a parsed 22 is unsigned, a built one signed, and
// both are written "22") and object keys in the same order.
bool sameForm(const Json &a, const Json &b)
{
    if (a.is_number_integer() && b.is_number_integer()) return a == b;
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !sameForm(*x, *y)) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameForm(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

} // namespace

bool VaultStore::writtenCovers(const Stored &stored, const Json &content)
{
    if (!stored.writtenIsContent) return false;
    // A compact entity is parsed again only when the rendered content is not its very text
    // (the same text holds every value in the same form).
    if (stored.isCompact()) {
        std::string text = wire::wipedDump(content);
        const bool same = stored.compactTextIs(text);
        SecretWipe::wipe(text);
        if (same) return true;
    }
    return coversAsWritten(stored.content(), content);
}

bool VaultStore::coversAsWritten(const Json &stored, const Json &content)
{
    if (!stored.is_object() || !content.is_object()) return false;
    // Entities this app wrote hold the keys in the order it renders them: try the same position
    // before searching.
    const auto &have = stored.get_ref<const Json::object_t &>();
    auto next = have.begin();
    for (const auto &[key, value] : content.get_ref<const Json::object_t &>()) {
        const Json *found = nullptr;
        if (next != have.end() && next->first == key) found = &next->second;
        else if (const auto it = stored.find(key); it != stored.end()) found = &*it;
        if (!found || !sameForm(*found, value)) return false;
        if (next != have.end()) ++next;
    }
    return true;
}

bool VaultStore::unchangedSinceWritten(const Stored &stored, const Json &content) const
{
    if (writtenCovers(stored, content)) return true;
    Json merged = merge(stored.content(), content);
    std::string text = wire::wipedDump(merged);
    const bool same = stored.writtenIs(text);
    SecretWipe::wipe(merged);
    SecretWipe::wipe(text);
    return same;
}

Json VaultStore::withoutSecrets(const Json &content)
{
    Json copy = content;
    if (!copy.is_object()) return copy;
    for (const char *key : {"password", "private_key", "passphrase", "sv_root_password"}) copy.erase(key);
    if (copy.contains("sv_cloud") && copy["sv_cloud"].is_object()) copy["sv_cloud"].erase("token");
    return copy;
}

} // namespace vault
