#include "app/connections/tools/CommandHistory.h"

#include "core_api/ShownText.h"
#include "core_api/modules/History.h"
#include "core_api/modules/Secrets.h"
#include "core_api/modules/Vault.h"
#include "data/AppFolders.h"
#include "data/DevicePrefs.h"
#include "data/NextEmission.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/SshKey.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// The command line without trailing white space.
QString trimmedEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

std::optional<QString> present(const std::optional<QString> &text)
{
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// Adds one to `key`; beyond the limit the least counted other key goes, the oldest among equals.
void countUp(HistoryCounts &counts, const QString &key)
{
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &p) { return p.first == key; });
    if (it != counts.end()) ++it->second;
    else counts.emplace_back(key, 1);
    while (int(counts.size()) > CommandHistory::maxCounterKeys) {
        auto least = counts.end();
        for (auto i = counts.begin(); i != counts.end(); ++i) {
            if (i->first == key) continue;
            if (least == counts.end() || i->second < least->second) least = i;
        }
        counts.erase(least);
    }
}

Json countsJson(const HistoryCounts &counts)
{
    Json out = Json::object();
    for (const auto &[key, n] : counts) out[key.toStdString()] = n;
    return out;
}

HistoryCounts countsFrom(const Json &value)
{
    HistoryCounts out;
    if (!value.is_object()) return out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it.value().is_number()) continue;
        const double n = it.value().get<double>();
        if (!std::isfinite(n) || std::abs(n) > 1e9) continue;
        out.emplace_back(QString::fromStdString(it.key()), int(n));
    }
    return out;
}

// Whole milliseconds between the years 1 and 9999: what a date can hold.
constexpr int64_t kEarliestMs = -62135596800000;
constexpr int64_t kLatestMs = 253402300799999;

std::optional<HistoryEntry> entryFrom(const Json &e)
{
    if (!e.is_object()) return std::nullopt;
    const auto s = e.find("s"), c = e.find("c"), t = e.find("t");
    if (s == e.end() || !s->is_string() || c == e.end() || !c->is_string() || t == e.end() || !t->is_number_integer())
        return std::nullopt;
    HistoryEntry entry;
    entry.serverId = QString::fromStdString(s->get<std::string>());
    entry.command = trimmedEnd(QString::fromStdString(c->get<std::string>()));
    if (entry.command.isEmpty()) return std::nullopt;
    const int64_t ms = t->is_number_unsigned()
        ? (t->get<uint64_t>() > uint64_t(kLatestMs) ? kLatestMs + 1 : int64_t(t->get<uint64_t>()))
        : t->get<int64_t>();
    if (ms < kEarliestMs || ms > kLatestMs) return std::nullopt;
    entry.time = QDateTime::fromMSecsSinceEpoch(ms);
    if (const auto n = e.find("n"); n != e.end()) {
        if (!n->is_string()) return std::nullopt;
        entry.serverLabel = QString::fromStdString(n->get<std::string>());
    }
    if (const auto k = e.find("k"); k != e.end()) {
        if (!k->is_number_integer()) return std::nullopt;
        entry.count = int(std::clamp<int64_t>(
            k->is_number_unsigned() ? int64_t(std::min<uint64_t>(k->get<uint64_t>(), INT32_MAX)) : k->get<int64_t>(), 1,
            INT32_MAX));
    }
    if (const auto y = e.find("y"); y != e.end()) entry.typed = y->is_boolean() && y->get<bool>();
    if (const auto p = e.find("p"); p != e.end()) entry.after = countsFrom(*p);
    if (const auto d = e.find("d"); d != e.end()) entry.folders = countsFrom(*d);
    return entry;
}

} // namespace

int HistoryEntry::countOf(const HistoryCounts &counts, const QString &key)
{
    for (const auto &[k, n] : counts)
        if (k == key) return n;
    return 0;
}

CommandHistoryStore CommandHistoryStore::core()
{
    CommandHistoryStore store;
    store.open = [](QString folder) -> QCoro::Task<void> {
        const std::vector<uint8_t> key = co_await core::vault::keychainLocalKeyRef();
        co_await core::history::historyInit(folder.toStdString(), key);
    };
    store.load = []() -> QCoro::Task<std::optional<std::string>> { co_return co_await core::history::historyLoad(); };
    store.save = [](std::string json) -> QCoro::Task<void> { co_await core::history::historySave(json); };
    store.wipe = []() -> QCoro::Task<void> { co_await core::history::historyWipe(); };
    return store;
}

CommandHistory::CommandHistory(CommandHistoryStore store, std::optional<QString> folder, QObject *parent)
    : QObject(parent), _store(std::move(store)), _folder(std::move(folder))
{
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(saveDelayMs);
    connect(&_saveTimer, &QTimer::timeout, this, [this] { save(); });
}

namespace {

// Writes without anyone waiting; a failure is not reported.
QCoro::Task<void> saveQuietly(std::function<QCoro::Task<void>(std::string)> save, std::string json)
{
    try {
        co_await save(std::move(json));
    } catch (const std::exception &) { }
}

} // namespace

CommandHistory::~CommandHistory()
{
    *_alive = false;
    // Changes still waiting for the timer reach the store when the owner goes first.
    if (_dirty && !_closed && !_unreadable && _state == State::ready && _store.save)
        saveQuietly(_store.save, toJson(_entries));
}

void CommandHistory::say(const QString &line) const
{
    if (diagnose) {
        diagnose(line);
        return;
    }
#ifndef NDEBUG
    qDebug().noquote() << line;
#endif
}

bool CommandHistory::learning() const { return appdata::DevicePrefs::shared().predictNext; }

bool CommandHistory::keepsOut(const QString &line) const
{
    return lineLooksSecret(line) || (_secretTest && _secretTest(line));
}

QCoro::Task<bool> CommandHistory::prepare()
{
    if (_state == State::ready) co_return true;
    if (_state == State::preparing) {
        const bool ok = co_await appdata::nextEmission(this, &CommandHistory::preparedChanged);
        co_return ok;
    }
    _state = State::preparing;
    const std::shared_ptr<bool> alive = _alive;
    bool ok = false;
    try {
        ok = co_await load();
    } catch (const std::exception &e) {
        if (*alive) say(QStringLiteral("History store failed: ") + core::shownError(e));
    }
    if (!*alive) co_return false;
    _state = ok ? State::ready : State::idle;
    Q_EMIT preparedChanged(ok);
    co_return ok;
}

QCoro::Task<bool> CommandHistory::load()
{
    const QString folder = _folder ? *_folder : appdata::AppFolders::applicationSupport() + QStringLiteral("/history");
    const std::shared_ptr<bool> alive = _alive;
    co_await _store.open(folder);
    // The owner may have gone while the store opened: its store is gone with it.
    if (!*alive) co_return false;
    const std::optional<std::string> text = co_await _store.load();
    if (!*alive) co_return false;
    if (!text) co_return true;
    if (auto read = fromJson(*text)) {
        _entries.insert(_entries.begin(), std::make_move_iterator(read->begin()), std::make_move_iterator(read->end()));
    } else {
        _unreadable = true;
        say(QStringLiteral("History not read"));
    }
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<void> CommandHistory::add(QString command, QString serverId, QString serverLabel,
                                      std::optional<QString> previous, std::optional<QString> folder, bool typed)
{
    const QString line = trimmedEnd(command);
    if (line.isEmpty() || keepsOut(line)) co_return;
    const std::shared_ptr<bool> alive = _alive;
    const bool ok = co_await prepare();
    if (!*alive) co_return;
    if (!ok) {
        say(QStringLiteral("History not available"));
        co_return;
    }
    HistoryEntry entry;
    auto old = std::find_if(_entries.begin(), _entries.end(),
                            [&](const HistoryEntry &e) { return e.serverId == serverId && e.command == line; });
    if (old != _entries.end()) {
        entry = std::move(*old);
        _entries.erase(old);
        ++entry.count;
        entry.typed = entry.typed || typed;
    } else {
        entry.typed = typed;
    }
    entry.command = line;
    entry.serverId = serverId;
    entry.serverLabel = serverLabel;
    entry.time = now();
    if (learning()) {
        // A secret line is not kept as the command before another one either.
        if (const auto before = present(previous ? std::optional(trimmedEnd(*previous)) : std::nullopt);
            before && *before != line && !keepsOut(*before))
            countUp(entry.after, *before);
        if (const auto where = present(folder)) countUp(entry.folders, *where);
    }
    _entries.push_back(std::move(entry));
    trimServer(serverId, maxPerServer);
    markChanged();
}

QCoro::Task<int> CommandHistory::addAll(std::vector<std::pair<QString, std::optional<QDateTime>>> lines,
                                        QString serverId, QString serverLabel)
{
    const std::shared_ptr<bool> alive = _alive;
    const bool ok = co_await prepare();
    if (!*alive) co_return 0;
    if (!ok) {
        say(QStringLiteral("History not available"));
        co_return 0;
    }
    const QDateTime at = now();
    std::optional<QString> before;
    int added = 0;
    for (auto &[text, time] : lines) {
        const QString line = trimmedEnd(text);
        if (line.isEmpty() || keepsOut(line)) continue;
        const QDateTime when = time && time->isValid() ? *time : at;
        auto known = std::find_if(_entries.begin(), _entries.end(),
                                  [&](const HistoryEntry &e) { return e.serverId == serverId && e.command == line; });
        if (known != _entries.end()) {
            if (when > known->time) known->time = when;
            before = line;
            continue;
        }
        HistoryEntry entry;
        entry.serverId = serverId;
        entry.serverLabel = serverLabel;
        entry.command = line;
        entry.time = when;
        if (learning() && before && *before != line) countUp(entry.after, *before);
        const auto later = std::find_if(_entries.begin(), _entries.end(),
                                        [&](const HistoryEntry &e) { return e.time > when; });
        _entries.insert(later, std::move(entry));
        before = line;
        ++added;
    }
    trimServer(serverId, maxPerServer);
    markChanged();
    co_return added;
}

void CommandHistory::trimServer(const QString &serverId, int keep)
{
    int count = int(
        std::count_if(_entries.begin(), _entries.end(), [&](const HistoryEntry &e) { return e.serverId == serverId; }));
    for (auto it = _entries.begin(); count > keep && it != _entries.end();) {
        if (it->serverId == serverId) {
            it = _entries.erase(it);
            --count;
        } else {
            ++it;
        }
    }
}

std::vector<HistoryEntry> CommandHistory::entries(const QString &query, const std::optional<QString> &serverId) const
{
    const QString q = query.toLower();
    std::vector<HistoryEntry> out;
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (serverId && it->serverId != *serverId) continue;
        if (!q.isEmpty() && !it->command.toLower().contains(q) && !it->serverLabel.toLower().contains(q)) continue;
        out.push_back(*it);
    }
    return out;
}

std::vector<std::pair<QString, QString>> CommandHistory::servers() const
{
    std::vector<std::pair<QString, QString>> out;
    QSet<QString> seen;
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (seen.contains(it->serverId)) continue;
        seen.insert(it->serverId);
        out.emplace_back(it->serverId, it->serverLabel);
    }
    return out;
}

void CommandHistory::remove(const HistoryEntry &entry)
{
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const HistoryEntry &e) {
        return e.serverId == entry.serverId && e.command == entry.command;
    });
    if (it == _entries.end()) return;
    _entries.erase(it);
    for (HistoryEntry &e : _entries) {
        if (e.serverId != entry.serverId) continue;
        std::erase_if(e.after, [&](const auto &p) { return p.first == entry.command; });
    }
    markChanged();
}

QCoro::Task<void> CommandHistory::clear(std::optional<QString> serverId)
{
    if (serverId) std::erase_if(_entries, [&](const HistoryEntry &e) { return e.serverId == *serverId; });
    else _entries.clear();
    Q_EMIT changed();
    _saveTimer.stop();
    _dirty = false;
    const std::shared_ptr<bool> alive = _alive;
    const bool ok = co_await prepare();
    if (!*alive) co_return;
    if (!ok) throw std::runtime_error("the command history is not available");
    if (_unreadable) {
        // Only clearing everything may replace a stored history that did not read.
        if (serverId) co_return;
        _unreadable = false;
    }
    if (_entries.empty()) {
        co_await _store.wipe();
    } else {
        const Json json = toJson(_entries);
        co_await _store.save(json);
    }
}

bool CommandHistory::hasHabits() const
{
    return std::any_of(_entries.begin(), _entries.end(),
                       [](const HistoryEntry &e) { return !e.after.empty() || !e.folders.empty(); });
}

QCoro::Task<void> CommandHistory::forgetHabits()
{
    for (HistoryEntry &e : _entries) {
        e.after.clear();
        e.folders.clear();
    }
    markChanged();
    co_await flush();
}

void CommandHistory::markChanged()
{
    Q_EMIT changed();
    if (_closed) return;
    _dirty = true;
    _saveTimer.start();
}

QCoro::Task<void> CommandHistory::flush()
{
    _saveTimer.stop();
    co_await save();
}

QCoro::Task<void> CommandHistory::save()
{
    _saveTimer.stop();
    if (!_dirty || _closed) co_return;
    const std::shared_ptr<bool> alive = _alive;
    // Never written before the stored history was read: it would be lost.
    if (!co_await prepare()) {
        if (*alive) say(QStringLiteral("History not saved"));
        co_return;
    }
    if (!*alive || !_dirty || _closed) co_return;
    _dirty = false;
    if (_unreadable) {
        say(QStringLiteral("History not saved: the stored history did not read"));
        co_return;
    }
    try {
        const Json json = toJson(_entries);
        co_await _store.save(json);
    } catch (const std::exception &) {
        if (*alive) say(QStringLiteral("History not saved"));
    }
}

QCoro::Task<void> CommandHistory::close()
{
    co_await flush();
    _closed = true;
    _saveTimer.stop();
}

double CommandHistory::score(const HistoryEntry &entry, const QDateTime &now, const std::optional<QString> &folder,
                             const std::optional<QString> &previous)
{
    const qint64 minutes = entry.time.msecsTo(now) / 60000;
    const double days = std::clamp(double(minutes) / 1440.0, 0.0, 365.0);
    double s = std::log(double(entry.count) + 1.0) + 0.6 * std::exp(-days / 7.0);
    if (folder) {
        if (const int f = HistoryEntry::countOf(entry.folders, *folder); f > 0) s += 0.3 * std::log(double(f)) + 1.0;
    }
    if (previous) {
        if (const int a = HistoryEntry::countOf(entry.after, *previous); a >= 1) s += 0.8 * std::log(double(a)) + 1.5;
    }
    return s;
}

QStringList CommandHistory::predictions(const QString &serverId, const std::optional<QString> &folderIn,
                                        const std::optional<QString> &previousIn,
                                        const std::function<bool(const QString &)> &reject) const
{
    const auto folder = present(folderIn);
    const auto previous = present(previousIn);
    if (!learning() || (!folder && !previous)) return {};
    const QDateTime at = now();
    struct Candidate {
        const HistoryEntry *entry;
        double weight;
    };
    std::vector<Candidate> candidates;
    for (const HistoryEntry &e : _entries) {
        if (e.serverId != serverId) continue;
        if (previous && e.command == *previous) continue;
        if (!readable(e.command)) continue;
        const int a = previous ? HistoryEntry::countOf(e.after, *previous) : 0;
        const int f = folder ? HistoryEntry::countOf(e.folders, *folder) : 0;
        if (a == 0 && f < 3) continue;
        if (reject && reject(e.command)) continue;
        candidates.push_back({&e, score(e, at, folder, previous) + (a >= 1 ? 2.0 : 0.0)});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &x, const Candidate &y) {
        if (x.weight != y.weight) return x.weight > y.weight;
        return x.entry->time > y.entry->time;
    });
    QStringList out;
    for (size_t i = 0; i < candidates.size() && i < 3; ++i) out << candidates[i].entry->command;
    return out;
}

QStringList CommandHistory::suggestions(const QString &serverId, const QString &prefix,
                                        const std::optional<QString> &folderIn,
                                        const std::optional<QString> &previousIn, const QStringList &extra) const
{
    if (prefix.trimmed().size() < 2) return {};
    const auto folder = present(folderIn);
    const auto previous = present(previousIn);
    auto matches = [&](const QString &c) {
        return c.size() > prefix.size() && c.startsWith(prefix, Qt::CaseSensitive) && readable(c);
    };
    const QDateTime at = now();
    struct Candidate {
        const HistoryEntry *entry;
        double rank;
    };
    const bool scored = learning();
    std::vector<Candidate> own;
    for (const HistoryEntry &e : _entries) {
        if (e.serverId != serverId || !matches(e.command)) continue;
        own.push_back({&e, scored ? score(e, at, folder, previous) : double(e.count)});
    }
    std::stable_sort(own.begin(), own.end(), [](const Candidate &x, const Candidate &y) {
        if (x.rank != y.rank) return x.rank > y.rank;
        return x.entry->time > y.entry->time;
    });
    QStringList out;
    QSet<QString> seen;
    auto take = [&](const QString &text) {
        if (seen.contains(text)) return;
        seen.insert(text);
        out << text;
    };
    for (const Candidate &c : own) take(c.entry->command);
    for (const QString &text : extra)
        if (matches(text)) take(text);
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (it->serverId == serverId || !it->typed || it->command.size() > 60 || !matches(it->command)) continue;
        take(it->command);
    }
    return out.mid(0, 20);
}

bool CommandHistory::readable(const QString &command)
{
    int spaces = 0;
    for (const QChar ch : command) {
        const char16_t u = ch.unicode();
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) return false;
        spaces = ch.isSpace() ? spaces + 1 : 0;
        if (spaces >= 6) return false;
    }
    return true;
}

std::string CommandHistory::toJson(const std::vector<HistoryEntry> &entries)
{
    Json list = Json::array();
    for (const HistoryEntry &e : entries) {
        Json o = Json::object();
        o["s"] = e.serverId.toStdString();
        o["n"] = e.serverLabel.toStdString();
        o["c"] = e.command.toStdString();
        o["t"] = e.time.toMSecsSinceEpoch();
        o["k"] = e.count;
        if (e.typed) o["y"] = true;
        if (!e.after.empty()) o["p"] = countsJson(e.after);
        if (!e.folders.empty()) o["d"] = countsJson(e.folders);
        list.push_back(std::move(o));
    }
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::vector<HistoryEntry>> CommandHistory::fromJson(const std::string &text)
{
    const Json list = Json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) return std::nullopt;
    std::vector<HistoryEntry> out;
    for (const Json &element : list)
        if (auto entry = entryFrom(element)) out.push_back(std::move(*entry));
    return out;
}

QStringList knownSecrets(const vault::AppData &data)
{
    QStringList out;
    auto add = [&](const std::optional<QString> &value) {
        if (!value || value->isEmpty()) return;
        QString plain = *value;
        if (vault::SecretRefs::isSecretRef(value)) {
            try {
                const auto revealed = core::secrets::secretReveal(value->toStdString());
                if (!revealed) return;
                plain = QString::fromStdString(*revealed);
            } catch (const std::exception &) {
                return;
            }
        }
        if (plain.size() >= 4 && !out.contains(plain)) out << plain;
    };
    for (const auto &identity : data.identities) add(identity->password);
    for (const auto &key : data.keys) add(key->passphrase);
    for (const auto &host : data.hosts) add(host->rootPassword);
    return out;
}

bool lineHoldsSecret(const QString &line, const QStringList &secrets)
{
    for (const QString &secret : secrets)
        if (secret.size() >= 4 && line.contains(secret)) return true;
    return false;
}

bool lineLooksSecret(const QString &line)
{
    using RE = QRegularExpression;
    static const RE patterns[] = {
        // A database client's password glued to -p (a bare -p asks for it), sshpass's -p.
        RE(QStringLiteral(
            R"(\b(?:mysql|mysqldump|mysqladmin|mysqlimport|mysqlcheck|mysqlshow|mysqlslap|mariadb[\w-]*)\b[^|;&]*\s-p\S)")),
        RE(QStringLiteral(R"(\bsshpass\b.*\s-p\s*\S)")),
        // NAME=value where the name says what the value is.
        RE(QStringLiteral(
               R"((?:^|[^A-Za-z0-9_])[A-Za-z0-9_]*(?:TOKEN|SECRET|PASS|API_?KEY|ACCESS_?KEY|PRIVATE_?KEY|CREDENTIALS?)[A-Za-z0-9_]*=\S)"),
           RE::CaseInsensitiveOption),
        RE(QStringLiteral(R"(--(?:password|passwd|pass|token|secret|api-key|apikey)(?:=|\s+)\S)"),
           RE::CaseInsensitiveOption),
        // HTTP credentials.
        RE(QStringLiteral(R"(\b(?:authorization|proxy-authorization|x-api-key|x-auth-token)\s*:)"),
           RE::CaseInsensitiveOption),
        RE(QStringLiteral(R"(\bbearer\s+\S{8,})"), RE::CaseInsensitiveOption),
        RE(QStringLiteral(R"(://[^/\s:@]+:[^/\s@]+@)")),
        RE(QStringLiteral(R"(-----BEGIN [A-Z ]*PRIVATE KEY)")),
    };
    for (const RE &pattern : patterns)
        if (pattern.match(line).hasMatch()) return true;
    return false;
}

} // namespace app
