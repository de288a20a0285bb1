#pragma once

#include "assist/Verification.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace assist {

// One cached answer of the assistant; the suggestions in their order, the model's state by name,
// the model suggestions the command index dropped, and when it was made.
struct CachedAnswer {
    struct Item {
        QString command;
        QString explanation;
        bool model = false;
        std::optional<QString> page;
        Verification verification = Verification::unverified;
    };
    std::vector<Item> items;
    QString state;
    int dropped = 0;
    QDateTime at;
};

// The sealed store "ask" as the cache uses it; by default the core's assist.assistCache*
// operations under the device's local key.
struct AskCacheStore {
    std::function<QCoro::Task<void>(QString path)> open;
    std::function<QCoro::Task<std::optional<std::string>>()> load;
    std::function<QCoro::Task<void>(std::string json)> save;
    std::function<QCoro::Task<void>()> wipe;

    static AskCacheStore core();
};

// The assistant's recent answers, by request, for a day: in memory as a map in insertion order
// (at most 300, the oldest first out) and on disk in the sealed store, written one second after
// the last change. Failures of the store never reach the user: they go to the debug log ("Ask
// cache not read", "not saved", "not wiped") and the cache goes on in memory.
class AskCache final : public QObject {
    Q_OBJECT

public:
    static constexpr int maxAnswers = 300;
    static constexpr qint64 lifetimeMs = 24 * 60 * 60 * 1000;
    static constexpr int saveDelayMs = 1000;

    // `path` is the store's folder, by default "ask" in the application-support folder; `now` the
    // clock that ages answers.
    explicit AskCache(AskCacheStore store = AskCacheStore::core(), std::optional<QString> path = std::nullopt,
                      std::function<QDateTime()> now = {}, QObject *parent = nullptr);
    ~AskCache() override;

    // Reads the store once; every later call waits for that reading. Never fails.
    QCoro::Task<void> prepare();
    // The answer when it is younger than a day; an older one is forgotten.
    std::optional<CachedAnswer> get(const QString &key);
    void put(const QString &key, CachedAnswer answer);
    QCoro::Task<void> flush();
    // Saves what is pending and stops saving; the cache still answers in memory.
    QCoro::Task<void> close();
    // Forgets every answer, in memory and in the store.
    QCoro::Task<void> clear();

    // The key of a request: the model, the command system, the server's system and shell, the
    // language and the request folded, its blanks joined and a final ".", "?" or "!" dropped.
    static QString key(const QString &model, const QString &system, const QString &os, const QString &shell,
                       const QString &language, const QString &request);

    static std::string toJson(const std::vector<std::pair<QString, CachedAnswer>> &answers);
    std::vector<std::pair<QString, CachedAnswer>> answers() const { return _answers; }
    bool savePending() const { return _saveTimer.isActive(); }
    bool closed() const { return _closed; }

    // Receives the debug log's lines (tests); by default qDebug in debug builds.
    std::function<void(const QString &)> diagnose;

Q_SIGNALS:
    void prepared();

private:
    QCoro::Task<void> read();
    QCoro::Task<void> save();
    void say(const QString &line) const;
    bool fresh(const CachedAnswer &answer) const;
    void erase(const QString &key);

    AskCacheStore _store;
    std::optional<QString> _path;
    std::function<QDateTime()> _now;
    std::vector<std::pair<QString, CachedAnswer>> _answers;
    QTimer _saveTimer;
    enum class State { idle, preparing, ready } _state = State::idle;
    bool _closed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace assist
