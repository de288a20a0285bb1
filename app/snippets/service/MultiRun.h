#pragma once

// One shell command on many saved servers: each server's run over a connection of its own without
// a terminal (the core's command runs), at most `concurrency` at once, each with an optional time
// limit; per server its state, exit code, signal, run time, error and the tail of its output. Host
// key and login questions met on the way are asked one at a time through the connect delegate.
// No screens here: the desktop dialog and the phone sheet make, start, watch and drop a run.

#include "core_api/EventStream.h"
#include "core_api/wire/records/RunRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace app {
class ToolConnections;
}
namespace terminal {
class SessionDelegate;
}
namespace vault {
class Host;
}

namespace snippets {

// In this order; the last four are the finished states.
enum class RunState { waiting, connecting, running, succeeded, failed, timedOut, cancelled };
inline bool isFinished(RunState state) { return int(state) >= int(RunState::succeeded); }

// Output beyond this (pending and kept together) is compacted to its last `outputTail` bytes.
constexpr qsizetype outputCompactAt = 1024 * 1024;
constexpr qsizetype outputTail = 512 * 1024;

// The marker errors: no login could be built for the host; the connection ended without a result.
inline constexpr const char *loginMarker = "login";
inline constexpr const char *closedMarker = "closed";

// One server of a run; tells every state change and every output chunk.
class RunItem final : public QObject {
    Q_OBJECT

public:
    explicit RunItem(std::shared_ptr<vault::Host> host, QObject *parent = nullptr);

    const std::shared_ptr<vault::Host> &host() const { return _host; }
    RunState state() const { return _state; }
    bool finished() const { return isFinished(_state); }
    std::optional<uint32_t> exitCode;
    std::optional<QString> signal;
    std::optional<std::chrono::milliseconds> elapsed;
    std::optional<QString> error;
    bool truncated() const { return _truncated; }

    void set(RunState state);
    // Appends a chunk, compacting once pending and kept output pass outputCompactAt.
    void addOutput(QByteArray chunk);
    // The kept output as display text: UTF-8 with malformed bytes replaced, cleaned.
    QString output();
    // Merges the pending chunks into the kept output and keeps its last outputTail bytes.
    void compact();
    // Bytes held now, pending and kept.
    qsizetype heldBytes() const { return _pendingSize + _kept.size(); }

Q_SIGNALS:
    void changed();

private:
    friend class MultiRun;
    std::shared_ptr<vault::Host> _host;
    RunState _state = RunState::waiting;
    bool _truncated = false;
    std::vector<QByteArray> _pending;
    qsizetype _pendingSize = 0;
    QByteArray _kept;
    bool _live = false;  // holds a place in the run
    bool _ended = false; // its end ran (once)
};

// How a run starts one command and answers its questions; the core's by default.
class RunBackend {
public:
    virtual ~RunBackend() = default;
    virtual uint64_t newSessionId() = 0;
    // None when no hop can be built for the host (no usable login).
    virtual std::optional<core::EventStream<wire::RunEvent>> start(const vault::Host &host, uint64_t sessionId,
                                                                   const QString &command,
                                                                   std::optional<uint64_t> timeoutSeconds) = 0;
    virtual void cancel(uint64_t sessionId) = 0;
    virtual QCoro::Task<void> answerHostKey(uint64_t requestId, bool accept) = 0;
    virtual QCoro::Task<void> answerPrompts(uint64_t requestId, std::optional<std::vector<std::string>> answers) = 0;
};

// Over the core: the host's hop and jump hosts from the open vault's connections.
std::shared_ptr<RunBackend> coreRunBackend(app::ToolConnections &connections);

// The vault a host key met on the way belongs to: (host, address, port) to a vault id.
using VaultFinder = std::function<std::optional<QString>(const vault::Host &, const QString &, int)>;

class MultiRun final : public QObject {
    Q_OBJECT

public:
    MultiRun(std::shared_ptr<RunBackend> backend, std::shared_ptr<terminal::SessionDelegate> delegate,
             VaultFinder vaultFinder, QString command, std::vector<std::shared_ptr<vault::Host>> hosts,
             int concurrency = 8, std::optional<std::chrono::seconds> timeout = std::chrono::seconds(120),
             QObject *parent = nullptr);
    // Cancels what has not finished.
    ~MultiRun() override;

    // Starts once; a second call does nothing.
    void start();
    // Waiting items end cancelled at once; the core is asked to cancel the live ones, which end by
    // their own events. Any time, also after the end.
    void cancel();

    const QString &command() const { return _command; }
    int concurrency() const { return _concurrency; }
    std::optional<std::chrono::seconds> timeout() const { return _timeout; }
    const std::vector<RunItem *> &items() const { return _items; }
    bool started() const { return _started; }
    bool cancelled() const { return _cancelled; }
    int running() const { return _running; }
    bool finished() const;
    int finishedCount() const;
    int succeeded() const;
    // Failed and timed out.
    int failed() const;

Q_SIGNALS:
    // At the end of every fill and every cancel.
    void changed();

private:
    struct Questions;
    void fill();
    void runItem(RunItem *item);
    void onEvent(RunItem *item, const wire::RunEvent &event);
    void endItem(RunItem *item);
    void ask(std::function<QCoro::Task<void>(bool cancelled)> question);
    static QCoro::Task<void> askInTurn(std::shared_ptr<Questions> questions);

    std::shared_ptr<RunBackend> _backend;
    std::shared_ptr<terminal::SessionDelegate> _delegate;
    VaultFinder _vaultFinder;
    QString _command;
    std::vector<RunItem *> _items;
    int _concurrency;
    std::optional<std::chrono::seconds> _timeout;
    bool _started = false;
    bool _cancelled = false;
    int _running = 0;
    size_t _next = 0;
    std::map<RunItem *, uint64_t> _sessions;
    std::map<RunItem *, core::EventStream<wire::RunEvent>> _streams;
    std::shared_ptr<Questions> _questions;
};

// A run over the open vault's connections: its hops, its connect delegate and its vaults.
std::unique_ptr<MultiRun> newMultiRun(app::ToolConnections &connections, QString command,
                                      std::vector<std::shared_ptr<vault::Host>> hosts, int concurrency = 8,
                                      std::optional<std::chrono::seconds> timeout = std::chrono::seconds(120));

// Without terminal escape sequences and control characters (tab and line feed stay), line ends
// made "\n".
QString cleanOutput(const QString &text);

// The one-line state of an item in the language.
QString runStateText(const QString &language, const RunItem &item);
// "Exit codes: exit 0 on 3, …" counted over the items with an exit code; none without any.
std::optional<QString> exitSummary(const QString &language, const std::vector<RunItem *> &items);
// The command check's warning lines, in the language, for each non-blank line of a command,
// repeats dropped.
QStringList runWarnings(const QString &language, const QString &command);
// "Only the last part of the output is kept." and the rest of the texts a run's screens share.
QString runText(const QString &language, const char *key,
                std::initializer_list<std::pair<QString, QString>> values = {});
QString runPluralText(const QString &language, const char *key, qint64 n);
// The item's error (not a marker), the truncation note and its output, trimmed.
QString itemOutputText(const QString &language, RunItem &item);

} // namespace snippets
