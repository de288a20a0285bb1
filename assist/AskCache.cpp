#include "assist/AskCache.h"

#include "assist/TldrWords.h"
#include "core_api/modules/Assist.h"
#include "core_api/modules/Vault.h"
#include "data/AppFolders.h"
#include "data/NextEmission.h"

#include <QDebug>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace assist {
namespace {

using Json = nlohmann::ordered_json;

Json itemJson(const CachedAnswer::Item &item)
{
    Json j = Json::object();
    j["c"] = item.command.toStdString();
    j["e"] = item.explanation.toStdString();
    if (item.model) j["m"] = 1;
    if (item.page) j["p"] = item.page->toStdString();
    j["v"] = int(item.verification);
    return j;
}

// None for an unusable answer; throws for a page or a count of the wrong type, which ends the
// reading of the store there.
std::optional<CachedAnswer> answerOf(const Json &value)
{
    if (!value.is_object()) return std::nullopt;
    const auto items = value.find("i"), at = value.find("t"), state = value.find("s");
    if (items == value.end() || !items->is_array() || at == value.end() || !at->is_number_integer() ||
        state == value.end() || !state->is_string())
        return std::nullopt;
    CachedAnswer answer;
    for (const Json &i : *items) {
        if (!i.is_object()) return std::nullopt;
        const auto c = i.find("c"), e = i.find("e"), v = i.find("v");
        if (c == i.end() || !c->is_string() || e == i.end() || !e->is_string() || v == i.end() ||
            !v->is_number_integer())
            return std::nullopt;
        const int64_t verification = v->get<int64_t>();
        if (verification < 0 || verification > 3) return std::nullopt;
        CachedAnswer::Item item;
        item.command = QString::fromStdString(c->get<std::string>());
        item.explanation = QString::fromStdString(e->get<std::string>());
        const auto m = i.find("m");
        item.model = m != i.end() && m->is_number_integer() && m->get<int64_t>() == 1;
        if (const auto p = i.find("p"); p != i.end()) item.page = QString::fromStdString(p->get<std::string>());
        item.verification = Verification(verification);
        answer.items.push_back(std::move(item));
    }
    answer.state = QString::fromStdString(state->get<std::string>());
    if (const auto d = value.find("d"); d != value.end()) answer.dropped = int(d->get<int64_t>());
    answer.at = QDateTime::fromMSecsSinceEpoch(at->get<int64_t>());
    return answer;
}

QCoro::Task<void> saveQuietly(std::function<QCoro::Task<void>(std::string)> save, std::string json)
{
    try {
        co_await save(std::move(json));
    } catch (const std::exception &) { }
}

} // namespace

AskCacheStore AskCacheStore::core()
{
    AskCacheStore store;
    store.open = [](QString path) -> QCoro::Task<void> {
        const std::vector<uint8_t> key = co_await core::vault::keychainLocalKeyRef();
        const std::string folder = path.toStdString();
        co_await core::assist::assistCacheInit(folder, key);
    };
    store.load = []() -> QCoro::Task<std::optional<std::string>> {
        co_return co_await core::assist::assistCacheLoad();
    };
    store.save = [](std::string json) -> QCoro::Task<void> { co_await core::assist::assistCacheSave(json); };
    store.wipe = []() -> QCoro::Task<void> { co_await core::assist::assistCacheWipe(); };
    return store;
}

AskCache::AskCache(AskCacheStore store, std::optional<QString> path, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent), _store(std::move(store)), _path(std::move(path)),
      _now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(saveDelayMs);
    connect(&_saveTimer, &QTimer::timeout, this, [this] { save(); });
}

AskCache::~AskCache()
{
    *_alive = false;
    // Answers still waiting for the timer reach the store when the owner goes first.
    if (_saveTimer.isActive() && !_closed && _state == State::ready && _store.save) {
        std::erase_if(_answers, [&](const auto &entry) { return !fresh(entry.second); });
        saveQuietly(_store.save, toJson(_answers));
    }
}

void AskCache::say(const QString &line) const
{
    if (diagnose) {
        diagnose(line);
        return;
    }
#ifndef NDEBUG
    qDebug().noquote() << line;
#endif
}

bool AskCache::fresh(const CachedAnswer &answer) const { return answer.at.msecsTo(_now()) < lifetimeMs; }

void AskCache::erase(const QString &key)
{
    std::erase_if(_answers, [&](const auto &entry) { return entry.first == key; });
}

QCoro::Task<void> AskCache::prepare()
{
    if (_state == State::ready) co_return;
    if (_state == State::preparing) {
        co_await appdata::nextEmission(this, &AskCache::prepared);
        co_return;
    }
    _state = State::preparing;
    const std::shared_ptr<bool> alive = _alive;
    try {
        co_await read();
    } catch (const std::exception &) {
        if (*alive) say(QStringLiteral("Ask cache not read"));
    }
    if (!*alive) co_return;
    _state = State::ready;
    Q_EMIT prepared();
}

QCoro::Task<void> AskCache::read()
{
    const QString path = _path ? *_path : appdata::AppFolders::applicationSupport() + QStringLiteral("/ask");
    const std::shared_ptr<bool> alive = _alive;
    co_await _store.open(path);
    const std::optional<std::string> text = co_await _store.load();
    if (!*alive || !text) co_return;
    const Json stored = Json::parse(*text, nullptr, false);
    if (!stored.is_object()) throw std::runtime_error("not an object");
    for (const auto &[key, value] : stored.items()) {
        std::optional<CachedAnswer> answer;
        try {
            answer = answerOf(value);
        } catch (const nlohmann::json::exception &) {
            throw std::runtime_error("a stored answer of the wrong type");
        }
        if (!answer || !fresh(*answer)) continue;
        const QString k = QString::fromStdString(key);
        const bool known = std::any_of(_answers.begin(), _answers.end(), [&](const auto &e) { return e.first == k; });
        if (!known) _answers.emplace_back(k, std::move(*answer));
    }
}

std::optional<CachedAnswer> AskCache::get(const QString &key)
{
    const auto it = std::find_if(_answers.begin(), _answers.end(), [&](const auto &e) { return e.first == key; });
    if (it == _answers.end()) return std::nullopt;
    if (!fresh(it->second)) {
        _answers.erase(it);
        return std::nullopt;
    }
    return it->second;
}

void AskCache::put(const QString &key, CachedAnswer answer)
{
    erase(key);
    _answers.emplace_back(key, std::move(answer));
    while (int(_answers.size()) > maxAnswers) _answers.erase(_answers.begin());
    if (_closed) return;
    _saveTimer.start();
}

QCoro::Task<void> AskCache::save()
{
    const std::shared_ptr<bool> alive = _alive;
    co_await prepare();
    if (!*alive) co_return;
    std::erase_if(_answers, [&](const auto &entry) { return !fresh(entry.second); });
    try {
        std::string json = toJson(_answers);
        co_await _store.save(std::move(json));
    } catch (const std::exception &) {
        if (*alive) say(QStringLiteral("Ask cache not saved"));
    }
}

QCoro::Task<void> AskCache::flush()
{
    _saveTimer.stop();
    co_await save();
}

QCoro::Task<void> AskCache::close()
{
    const std::shared_ptr<bool> alive = _alive;
    if (_saveTimer.isActive()) co_await flush();
    if (!*alive) co_return;
    _closed = true;
    _saveTimer.stop();
}

QCoro::Task<void> AskCache::clear()
{
    _answers.clear();
    _saveTimer.stop();
    const std::shared_ptr<bool> alive = _alive;
    co_await prepare();
    if (!*alive) co_return;
    _answers.clear();
    try {
        co_await _store.wipe();
    } catch (const std::exception &) {
        if (*alive) say(QStringLiteral("Ask cache not wiped"));
    }
}

QString AskCache::key(const QString &model, const QString &system, const QString &os, const QString &shell,
                      const QString &language, const QString &request)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression ending(QStringLiteral("[\\s.?!]+$"));
    QString normal = tldr::fold(request).replace(blanks, QStringLiteral(" ")).trimmed();
    normal.remove(ending);
    return QStringList{model, system, os, shell, language, normal}.join(u'|');
}

std::string AskCache::toJson(const std::vector<std::pair<QString, CachedAnswer>> &answers)
{
    Json all = Json::object();
    for (const auto &[key, answer] : answers) {
        Json items = Json::array();
        for (const auto &item : answer.items) items.push_back(itemJson(item));
        Json a = Json::object();
        a["i"] = std::move(items);
        a["s"] = answer.state.toStdString();
        a["d"] = answer.dropped;
        a["t"] = answer.at.toMSecsSinceEpoch();
        all[key.toStdString()] = std::move(a);
    }
    return all.dump();
}

} // namespace assist
