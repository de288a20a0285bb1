#pragma once

// This device's history of typed commands, per server: how often and how recently each ran, what
// ran just before it and in which folder. From it come the history pages' lists, the predicted
// next commands, completions of a typed prefix and the servers that have a history. Kept in the
// core's sealed store ("history" in the application-support folder), never synced; written 1 s
// after the last change.
//
// A stored history that does not read (not a JSON list) is never written over: this run keeps its
// changes in memory only, until the user clears the history. Stored entries that do not read are
// skipped one by one.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vault {
class AppData;
}

namespace app {

// Counters by key in the order the keys came first (that order breaks ties when one must go).
using HistoryCounts = std::vector<std::pair<QString, int>>;

struct HistoryEntry {
    QString serverId;
    QString serverLabel;
    QString command;
    QDateTime time;
    int count = 1;
    bool typed = false;
    HistoryCounts after;   // previous command of the same session → times this one followed it
    HistoryCounts folders; // working folder → times this one ran there

    static int countOf(const HistoryCounts &counts, const QString &key);
};

// The sealed store as the history uses it; by default the core's history.* operations.
struct CommandHistoryStore {
    std::function<QCoro::Task<void>(QString folder)> open;
    std::function<QCoro::Task<std::optional<std::string>>()> load;
    std::function<QCoro::Task<void>(std::string json)> save;
    std::function<QCoro::Task<void>()> wipe;

    // The core's store under the device's local key, in `folder`.
    static CommandHistoryStore core();
};

class CommandHistory final : public QObject {
    Q_OBJECT

public:
    static constexpr int maxPerServer = 1000;
    static constexpr int maxCounterKeys = 8;
    static constexpr int saveDelayMs = 1000;

    // `folder` is where the store lives; by default "history" in the application-support folder.
    explicit CommandHistory(CommandHistoryStore store = CommandHistoryStore::core(),
                            std::optional<QString> folder = std::nullopt, QObject *parent = nullptr);
    ~CommandHistory() override;

    // Loads the store once; true when it is ready. A failed preparation is tried again next time.
    QCoro::Task<bool> prepare();
    bool prepared() const { return _state == State::ready; }

    // Records one run. Lines that hold a known secret or look like one are not recorded.
    QCoro::Task<void> add(QString command, QString serverId, QString serverLabel,
                          std::optional<QString> previous = std::nullopt, std::optional<QString> folder = std::nullopt,
                          bool typed = false);
    // A shell history, oldest first; answers how many new entries it made.
    QCoro::Task<int> addAll(std::vector<std::pair<QString, std::optional<QDateTime>>> lines, QString serverId,
                            QString serverLabel);

    // Newest first.
    std::vector<HistoryEntry> entries(const QString &query = {}, const std::optional<QString> &serverId = {}) const;
    // (server id, label of its newest entry), the most recently used server first.
    std::vector<std::pair<QString, QString>> servers() const;
    void remove(const HistoryEntry &entry);
    QCoro::Task<void> clear(std::optional<QString> serverId = std::nullopt);
    bool hasHabits() const;
    QCoro::Task<void> forgetHabits();

    QStringList predictions(const QString &serverId, const std::optional<QString> &folder,
                            const std::optional<QString> &previous,
                            const std::function<bool(const QString &)> &reject = {}) const;
    QStringList suggestions(const QString &serverId, const QString &prefix, const std::optional<QString> &folder,
                            const std::optional<QString> &previous, const QStringList &extra = {}) const;
    static bool readable(const QString &command);
    // The score of an entry at `now` (predictions and completions rank by it).
    static double score(const HistoryEntry &entry, const QDateTime &now, const std::optional<QString> &folder,
                        const std::optional<QString> &previous);
    bool learning() const;

    QCoro::Task<void> flush();
    QCoro::Task<void> close();

    // Lines that must not be kept: true leaves the line out. By default only the inline secrets of
    // lineLooksSecret; the controller adds the secrets the app knows.
    void setSecretTest(std::function<bool(const QString &)> test) { _secretTest = std::move(test); }
    // Seams: the clock, and where diagnostic lines go (debug builds print them).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<void(const QString &)> diagnose;

    // The JSON text of a list of entries, and the entries of such a text; none when the text is
    // not a JSON list. Elements that do not read are skipped.
    static std::string toJson(const std::vector<HistoryEntry> &entries);
    static std::optional<std::vector<HistoryEntry>> fromJson(const std::string &text);

Q_SIGNALS:
    void changed();
    void preparedChanged(bool ok);

private:
    enum class State { idle, preparing, ready };
    QCoro::Task<bool> load();
    void markChanged();
    QCoro::Task<void> save();
    void say(const QString &line) const;
    bool keepsOut(const QString &line) const;
    void trimServer(const QString &serverId, int keep);

    CommandHistoryStore _store;
    std::optional<QString> _folder;
    std::vector<HistoryEntry> _entries;
    State _state = State::idle;
    QTimer _saveTimer;
    bool _dirty = false;
    bool _closed = false;
    bool _unreadable = false; // the stored text did not read: never written over
    std::function<bool(const QString &)> _secretTest;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Whether a command line carries a secret in itself: a password right after -p of a database
// client or sshpass, NAME=value where the name says token, secret, password or key, an
// Authorization or API-key header, a bearer token, credentials in a URL, a private key.
bool lineLooksSecret(const QString &line);
// The secrets the app holds for every host of the open vaults (login passwords, key passphrases,
// root passwords), references read through the core; only those of 4 characters or more.
QStringList knownSecrets(const vault::AppData &data);
// Whether the line contains one of `secrets` (only secrets of 4 characters or more count).
bool lineHoldsSecret(const QString &line, const QStringList &secrets);

} // namespace app
