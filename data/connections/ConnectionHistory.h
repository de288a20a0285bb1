#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace wire {
struct ConnectionRecord;
}

namespace appdata {

// The order is the stored index.
enum class ConnectionKind { ssh, mosh, telnet, files, tunnel };
// hostKey: a saved key changed and the new one was not taken; keyRefused: a key not seen before
// was not trusted (refused, or asked of no one).
enum class ConnectionOutcome { open, success, authFailed, unreachable, timeout, hostKey, other, cancelled, keyRefused };

// One attempt to reach a server. A change makes a new entry with the same id.
struct ConnectionEntry {
    QString id;
    // A saved host's id, or the typed target (user@address:port) of one that is not saved.
    QString hostKey;
    QString label;
    ConnectionKind kind = ConnectionKind::ssh;
    QDateTime startedAt;
    std::optional<qint64> durationMs;
    ConnectionOutcome outcome = ConnectionOutcome::open;
    bool recorded = false;
    // Read back as still open while no live track has it: the app ended during the connection.
    bool interrupted = false;

    bool isQuick() const { return hostKey.contains(QLatin1Char(':')); }
    bool failed() const;
    ConnectionEntry copyWith(std::optional<qint64> duration, std::optional<ConnectionOutcome> outcome,
                             std::optional<bool> recorded) const;
    // The key of the result text in the connection texts ("resultAuthFailed", …); none while
    // open, after a success and for an interrupted entry.
    std::optional<QString> resultKey() const;
};

ConnectionOutcome outcomeOfError(const std::optional<QString> &error);

// Where the entries are kept: the core library's sealed connection store unless replaced.
class ConnectionStore {
public:
    virtual ~ConnectionStore() = default;
    virtual QCoro::Task<void> open() = 0;
    virtual QCoro::Task<std::vector<wire::ConnectionRecord>> list() = 0;
    virtual QCoro::Task<void> put(wire::ConnectionRecord record) = 0;
    virtual QCoro::Task<void> clear() = 0;
    // The core's store in the application-support folder's "history", under the local key.
    static std::shared_ptr<ConnectionStore> core();
};

class ConnectionHistory;

// The live handle of one entry, through which its owner reports the connection.
class ConnectionTrack final {
public:
    ConnectionTrack(ConnectionHistory *history, ConnectionEntry entry) : _history(history), _entry(std::move(entry)) { }
    const ConnectionEntry &entry() const { return _entry; }
    const std::optional<QDateTime> &connectedAt() const { return _connectedAt; }
    bool ended() const { return _ended; }
    void connected();
    void recorded();
    // Only the first call counts.
    void end(const std::optional<QString> &error = std::nullopt);

private:
    friend class ConnectionHistory;
    QPointer<ConnectionHistory> _history;
    ConnectionEntry _entry;
    std::optional<QDateTime> _connectedAt;
    bool _ended = false;
};

// The device's log of connections: one entry per attempt, with when it began, how long it lasted
// and how it ended, kept sealed by the core library. At most 200 entries stay in memory (more only
// while more are live); the store keeps as many (the core trims it with each write).
class ConnectionHistory final : public QObject {
    Q_OBJECT

public:
    static constexpr int limit = 200;

    explicit ConnectionHistory(std::shared_ptr<ConnectionStore> store = ConnectionStore::core(),
                               QObject *parent = nullptr);
    ~ConnectionHistory() override;

    // Loads the store once; a failure is passed on and the next call tries again.
    QCoro::Task<void> prepare();
    // None once closed.
    std::shared_ptr<ConnectionTrack> begin(ConnectionKind kind, const QString &hostKey, const QString &label);

    // Newest first.
    std::vector<ConnectionEntry> entries() const;
    std::vector<ConnectionEntry> active() const;
    bool isActive(const ConnectionEntry &entry) const;
    bool closed() const { return _closed; }

    QCoro::Task<void> clear();
    // Drops everything from memory and closes; the store is left as it is.
    void forget();
    // Waits for the queued writes, then closes.
    QCoro::Task<void> close();
    // Ends every live entry now, as its connection ends with the app that quits with it open.
    void endLive();
    // Completes when the queued writes have run.
    QCoro::Task<void> flushed();

    static wire::ConnectionRecord recordOf(const ConnectionEntry &entry);
    static ConnectionEntry entryOf(const wire::ConnectionRecord &record);

Q_SIGNALS:
    void changed();
    void drained();

private:
    friend class ConnectionTrack;
    void update(const ConnectionEntry &entry, bool write = true);
    void write(std::function<QCoro::Task<void>()> operation);
    QCoro::Task<void> runWrites();
    void trim();
    QCoro::Task<void> load();

    std::shared_ptr<ConnectionStore> _store;
    std::map<QString, ConnectionEntry> _entries;
    // When each entry first came into memory: orders entries that began in the same millisecond.
    std::map<QString, quint64> _order;
    quint64 _nextOrder = 0;
    bool newerFirst(const ConnectionEntry &a, const ConnectionEntry &b) const;
    std::map<QString, std::shared_ptr<ConnectionTrack>> _live;
    std::deque<std::function<QCoro::Task<void>()>> _queue;
    bool _writing = false;
    bool _prepared = false;
    bool _preparing = false;
    bool _closed = false;

Q_SIGNALS:
    void prepareFinished(bool ok, QString error);
};

} // namespace appdata
