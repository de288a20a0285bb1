#include "data/connections/ConnectionHistory.h"

#include "core_api/ShownText.h"
#include "core_api/modules/ConnectionHistory.h"
#include "core_api/modules/Vault.h"
#include "core_api/wire/records/ConnectionHistoryRecords.h"
#include "data/AppFolders.h"
#include "data/NextEmission.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>

namespace appdata {

namespace {

class CoreStore final : public ConnectionStore {
public:
    QCoro::Task<void> open() override
    {
        const QString path = AppFolders::applicationSupport() + QStringLiteral("/history");
        const std::vector<uint8_t> key = co_await core::vault::keychainLocalKeyRef();
        co_await core::connection_history::connectionHistoryInit(path.toStdString(), key);
    }
    QCoro::Task<std::vector<wire::ConnectionRecord>> list() override
    {
        return core::connection_history::connectionHistoryList();
    }
    QCoro::Task<void> put(wire::ConnectionRecord record) override
    {
        co_await core::connection_history::connectionHistoryPut(record);
    }
    QCoro::Task<void> clear() override { return core::connection_history::connectionHistoryClear(); }
};

QString newId()
{
    // 8 bytes of the system's secure source as 16 lowercase hex digits.
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char *>(words), 8);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

std::shared_ptr<ConnectionStore> ConnectionStore::core() { return std::make_shared<CoreStore>(); }

bool ConnectionEntry::failed() const
{
    switch (outcome) {
    case ConnectionOutcome::authFailed:
    case ConnectionOutcome::unreachable:
    case ConnectionOutcome::timeout:
    case ConnectionOutcome::hostKey:
    case ConnectionOutcome::keyRefused:
    case ConnectionOutcome::other:
        return true;
    default:
        return false;
    }
}

ConnectionEntry ConnectionEntry::copyWith(std::optional<qint64> duration, std::optional<ConnectionOutcome> outcome_,
                                          std::optional<bool> recorded_) const
{
    ConnectionEntry copy = *this;
    if (duration) copy.durationMs = duration;
    if (outcome_) copy.outcome = *outcome_;
    if (recorded_) copy.recorded = *recorded_;
    copy.interrupted = false;
    return copy;
}

std::optional<QString> ConnectionEntry::resultKey() const
{
    if (interrupted) return std::nullopt;
    switch (outcome) {
    case ConnectionOutcome::authFailed:
        return QStringLiteral("resultAuthFailed");
    case ConnectionOutcome::unreachable:
        return QStringLiteral("resultUnreachable");
    case ConnectionOutcome::timeout:
        return QStringLiteral("resultTimeout");
    case ConnectionOutcome::hostKey:
        return QStringLiteral("resultHostKey");
    case ConnectionOutcome::keyRefused:
        return QStringLiteral("resultKeyRefused");
    case ConnectionOutcome::other:
        return QStringLiteral("resultOther");
    case ConnectionOutcome::cancelled:
        return QStringLiteral("resultCancelled");
    case ConnectionOutcome::open:
    case ConnectionOutcome::success:
        break;
    }
    return std::nullopt;
}

ConnectionOutcome outcomeOfError(const std::optional<QString> &error)
{
    const QString text = error.value_or(QString()).toLower();
    const auto any = [&](std::initializer_list<const char *> parts) {
        return std::any_of(parts.begin(), parts.end(), [&](const char *p) { return text.contains(QLatin1String(p)); });
    };
    if (text.isEmpty()) return ConnectionOutcome::cancelled;
    // A key that was refused without having changed was one not trusted yet: told apart, since
    // "server key changed" sent the user after a change that never was.
    if (any({"identity was not accepted", "host key", "server key"}))
        return text.contains(QLatin1String("was refused")) && !text.contains(QLatin1String("changed"))
            ? ConnectionOutcome::keyRefused
            : ConnectionOutcome::hostKey;
    if (any({"authentication failed", "key not valid", "permission denied", "no authentication"}))
        return ConnectionOutcome::authFailed;
    if (any({"timed out", "timeout"})) return ConnectionOutcome::timeout;
    if (any({"refused", "unreachable", "no route", "failed to lookup", "nodename nor servname",
             "name or service not known", "could not resolve", "host is down", "network is down", "not known", "dns"}))
        return ConnectionOutcome::unreachable;
    return ConnectionOutcome::other;
}

// --- ConnectionTrack ---

void ConnectionTrack::connected()
{
    if (_ended || _connectedAt) return;
    _connectedAt = QDateTime::currentDateTime();
}

void ConnectionTrack::recorded()
{
    if (_ended || _entry.recorded) return;
    _entry = _entry.copyWith(std::nullopt, std::nullopt, true);
    // The flag reaches the store with the final write.
    if (_history) _history->update(_entry, false);
}

void ConnectionTrack::end(const std::optional<QString> &error)
{
    if (_ended) return;
    _ended = true;
    const QDateTime now = QDateTime::currentDateTime();
    const ConnectionOutcome outcome = _connectedAt ? ConnectionOutcome::success : outcomeOfError(error);
    const qint64 duration = std::max<qint64>(0, (_connectedAt ? *_connectedAt : _entry.startedAt).msecsTo(now));
    _entry = _entry.copyWith(duration, outcome, std::nullopt);
    if (!_history) return;
    _history->_live.erase(_entry.id);
    _history->update(_entry);
}

// --- ConnectionHistory ---

ConnectionHistory::ConnectionHistory(std::shared_ptr<ConnectionStore> store, QObject *parent)
    : QObject(parent), _store(std::move(store))
{ }

ConnectionHistory::~ConnectionHistory() = default;

wire::ConnectionRecord ConnectionHistory::recordOf(const ConnectionEntry &entry)
{
    wire::ConnectionRecord record;
    record.id = entry.id.toStdString();
    record.hostKey = entry.hostKey.toStdString();
    record.label = entry.label.toStdString();
    record.kind = wire::ConnectionKind(uint32_t(entry.kind));
    record.startedAt = entry.startedAt.toMSecsSinceEpoch();
    record.durationMs = entry.durationMs;
    record.outcome = wire::ConnectionOutcome(uint32_t(entry.outcome));
    record.recorded = entry.recorded;
    return record;
}

ConnectionEntry ConnectionHistory::entryOf(const wire::ConnectionRecord &record)
{
    ConnectionEntry entry;
    entry.id = QString::fromStdString(record.id);
    entry.hostKey = QString::fromStdString(record.hostKey);
    entry.label = QString::fromStdString(record.label);
    entry.kind = ConnectionKind(uint32_t(record.kind));
    entry.startedAt = QDateTime::fromMSecsSinceEpoch(record.startedAt).toLocalTime();
    entry.durationMs = record.durationMs;
    entry.outcome = ConnectionOutcome(uint32_t(record.outcome));
    entry.recorded = record.recorded;
    return entry;
}

QCoro::Task<void> ConnectionHistory::prepare()
{
    if (_prepared) co_return;
    if (_preparing) {
        const auto [ok, error] = co_await appdata::nextEmission(this, &ConnectionHistory::prepareFinished);
        if (!ok) throw std::runtime_error(error.toStdString());
        co_return;
    }
    _preparing = true;
    QPointer<ConnectionHistory> self(this);
    QString failure;
    try {
        co_await load();
    } catch (const std::exception &e) {
        failure = core::shownError(e);
        if (failure.isEmpty()) failure = QStringLiteral("the connection history could not be read");
    }
    if (!self) co_return;
    _preparing = false;
    _prepared = failure.isEmpty();
    Q_EMIT prepareFinished(_prepared, failure);
    if (!_prepared) throw std::runtime_error(failure.toStdString());
}

QCoro::Task<void> ConnectionHistory::load()
{
    // The history may go while the store answers: only the store's own copy is used meanwhile.
    QPointer<ConnectionHistory> self(this);
    const std::shared_ptr<ConnectionStore> store = _store;
    co_await store->open();
    if (!self) co_return;
    const std::vector<wire::ConnectionRecord> records = co_await store->list();
    if (!self) co_return;
    for (const auto &record : records) {
        const QString id = QString::fromStdString(record.id);
        // An entry begun before the load finished wins.
        if (_entries.count(id)) continue;
        ConnectionEntry entry = entryOf(record);
        entry.interrupted = entry.outcome == ConnectionOutcome::open && !_live.count(id);
        _order[id] = _nextOrder++;
        _entries[id] = std::move(entry);
    }
    trim();
    Q_EMIT changed();
}

std::shared_ptr<ConnectionTrack> ConnectionHistory::begin(ConnectionKind kind, const QString &hostKey,
                                                          const QString &label)
{
    if (_closed) return nullptr;
    ConnectionEntry entry;
    entry.id = newId();
    entry.hostKey = hostKey;
    entry.label = label;
    entry.kind = kind;
    entry.startedAt = QDateTime::currentDateTime();
    auto track = std::make_shared<ConnectionTrack>(this, entry);
    _live[entry.id] = track;
    update(entry);
    return track;
}

void ConnectionHistory::update(const ConnectionEntry &entry, bool write_)
{
    if (_closed) return;
    _entries[entry.id] = entry;
    if (!_order.count(entry.id)) _order[entry.id] = _nextOrder++;
    trim();
    Q_EMIT changed();
    if (!write_) return;
    const wire::ConnectionRecord record = recordOf(entry);
    std::shared_ptr<ConnectionStore> store = _store;
    write([store, record]() -> QCoro::Task<void> { co_await store->put(record); });
}

void ConnectionHistory::write(std::function<QCoro::Task<void>()> operation)
{
    if (_closed) return;
    _queue.push_back(std::move(operation));
    if (!_writing) runWrites();
}

QCoro::Task<void> ConnectionHistory::runWrites()
{
    QPointer<ConnectionHistory> self(this);
    _writing = true;
    while (self && !_queue.empty()) {
        auto operation = std::move(_queue.front());
        _queue.pop_front();
        try {
            co_await prepare();
            if (!self) co_return;
            co_await operation();
        } catch (const std::exception &e) {
            qDebug() << "Recent connections not saved:" << e.what();
        }
    }
    if (!self) co_return;
    _writing = false;
    Q_EMIT drained();
}

QCoro::Task<void> ConnectionHistory::flushed()
{
    if (_writing) co_await appdata::nextEmission(this, &ConnectionHistory::drained);
}

void ConnectionHistory::trim()
{
    // As many as the count exceeds the limit go, oldest first, passing over live entries.
    int excess = int(_entries.size()) - limit;
    if (excess <= 0) return;
    std::vector<const ConnectionEntry *> oldest;
    for (const auto &[id, entry] : _entries)
        if (!_live.count(id)) oldest.push_back(&entry);
    std::sort(oldest.begin(), oldest.end(),
              [this](const ConnectionEntry *a, const ConnectionEntry *b) { return newerFirst(*b, *a); });
    std::vector<QString> gone;
    for (const ConnectionEntry *entry : oldest) {
        if (excess-- <= 0) break;
        gone.push_back(entry->id);
    }
    for (const QString &id : gone) {
        _entries.erase(id);
        _order.erase(id);
    }
}

bool ConnectionHistory::newerFirst(const ConnectionEntry &a, const ConnectionEntry &b) const
{
    if (a.startedAt != b.startedAt) return a.startedAt > b.startedAt;
    const auto order = [this](const QString &id) {
        const auto found = _order.find(id);
        return found == _order.end() ? quint64(0) : found->second;
    };
    return order(a.id) > order(b.id);
}

std::vector<ConnectionEntry> ConnectionHistory::entries() const
{
    std::vector<ConnectionEntry> list;
    for (const auto &[id, entry] : _entries) list.push_back(entry);
    std::sort(list.begin(), list.end(),
              [this](const ConnectionEntry &a, const ConnectionEntry &b) { return newerFirst(a, b); });
    return list;
}

std::vector<ConnectionEntry> ConnectionHistory::active() const
{
    std::vector<ConnectionEntry> list;
    for (const ConnectionEntry &entry : entries())
        if (isActive(entry)) list.push_back(entry);
    return list;
}

bool ConnectionHistory::isActive(const ConnectionEntry &entry) const { return _live.count(entry.id) > 0; }

QCoro::Task<void> ConnectionHistory::clear()
{
    _entries.clear();
    _order.clear();
    Q_EMIT changed();
    if (_closed) co_return;
    std::shared_ptr<ConnectionStore> store = _store;
    write([store]() -> QCoro::Task<void> { co_await store->clear(); });
    co_await flushed();
}

void ConnectionHistory::forget()
{
    _closed = true;
    _queue.clear();
    _live.clear();
    _entries.clear();
    _order.clear();
    Q_EMIT changed();
}

void ConnectionHistory::endLive()
{
    // Each end takes its track out of the live ones.
    std::vector<std::shared_ptr<ConnectionTrack>> live;
    for (const auto &[id, track] : _live) live.push_back(track);
    for (const auto &track : live) track->end();
}

QCoro::Task<void> ConnectionHistory::close()
{
    QPointer<ConnectionHistory> self(this);
    co_await flushed();
    if (!self) co_return;
    _closed = true;
    _live.clear();
}

} // namespace appdata
