#pragma once

// The one queue of file transfers of an open vault: every copy or move between this computer and
// a server, or between two servers, runs through it. Each transfer is a core event stream under a
// tool id of its own; the queue keeps one record per transfer with its progress, speed and
// outcome, cancels, retries and clears, and notifies on every change.

#include "core_api/EventStream.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {
class ToolConnections;
}

namespace transfers {

enum class TransferState { running, done, failed, cancelled };
// "TransferState.running" and so on.
QString stateText(TransferState state);

// Conflict answers as the core takes them.
enum ConflictAnswer : uint8_t { answerSkip = 0, answerReplace = 1, answerKeepBoth = 2, answerStop = 3 };

// The core operations of transfers; by default the loaded core library's.
class TransferCore {
public:
    virtual ~TransferCore() = default;
    virtual uint64_t newToolId() = 0;
    virtual core::EventStream<wire::TransferEvent> transfer(uint64_t toolId, std::optional<uint64_t> sourceConnection,
                                                            std::vector<std::string> sources,
                                                            std::optional<uint64_t> targetConnection,
                                                            std::string targetFolder, bool move) = 0;
    // Neither waits for the core nor reports anything.
    virtual void cancel(uint64_t toolId) = 0;
    virtual void answer(uint64_t requestId, uint8_t answer, bool all) = 0;

    static std::shared_ptr<TransferCore> real();
};

// The events of one run of a transfer, handed to every listener in order. A listener that joins
// on the turn of the event loop in which the run was started receives every event; one that
// joins later receives what comes after. The end comes once: with the error's text form when the
// stream failed, without when it closed.
class TransferEvents final {
public:
    using OnEvent = std::function<void(const wire::TransferEvent &)>;
    using OnEnd = std::function<void(const std::optional<QString> &error)>;

    TransferEvents();
    // Nothing reaches a listener whose context is gone.
    void listen(QObject *context, OnEvent onEvent, OnEnd onEnd = {}) const;
    bool ended() const;
    int listeners() const;

    // Producer side.
    void push(const wire::TransferEvent &event) const;
    void end(const std::optional<QString> &error) const;

private:
    struct State;
    std::shared_ptr<State> _s;
};

// One transfer. The queue alone writes its fields.
struct TransferItem {
    QString title;
    bool upload = false;
    QString where;
    std::function<core::EventStream<wire::TransferEvent>(uint64_t toolId)> starter;

    uint64_t toolId = 0;
    TransferState state = TransferState::running;
    QString current;
    int64_t bytesDone = 0, bytesTotal = 0;
    int64_t filesDone = 0, filesTotal = 0;
    std::optional<QString> error;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    QDateTime sampleTime;
    int64_t sampleBytes = 0;
    double rate = 0;

    // bytesDone / bytesTotal in 0..1; none while the total is not known.
    std::optional<double> fraction() const;
    // Bytes a second: the smoothed rate while running, else the average over the whole run (up to
    // `now` when the run has no end time).
    double speed(const QDateTime &now) const;
};

class TransferCenter final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // `isLocked` tells whether the app is locked; `lockedText` gives the refusal in the user's
    // language. The core and the clock default to the real ones.
    TransferCenter(std::function<bool()> isLocked, std::function<QString()> lockedText,
                   std::shared_ptr<TransferCore> core = nullptr, QObject *parent = nullptr);
    ~TransferCenter() override;

    void setClock(Clock clock) { _clock = std::move(clock); }
    QDateTime now() const { return _clock(); }
    const std::shared_ptr<TransferCore> &coreHandle() const { return _core; }

    // Newest first: index 0 is the transfer started or restarted last.
    const std::vector<std::shared_ptr<TransferItem>> &items() const { return _items; }
    int running() const;

    // Starts a transfer of `sources` (on the source side; none: this computer) into `targetFolder`
    // (on the target side; none: this computer). The new item is at the head of items() when this
    // returns. While the app is locked a transfer from this computer is refused: no item, and the
    // events give one failed event with the refusal.
    TransferEvents start(const QString &targetFolder, std::optional<uint64_t> targetConnection, const QString &title,
                         const QStringList &sources, const QString &where, std::optional<uint64_t> sourceConnection,
                         bool upload, bool move = false);
    // Asks the core to stop a running item; it ends once the core says so.
    void cancel(const std::shared_ptr<TransferItem> &item);
    // Runs a failed or cancelled item again under a new tool id, at the head of the list; names
    // that exist at the target are skipped. None for an item in another state.
    std::optional<TransferEvents> retry(const std::shared_ptr<TransferItem> &item);
    void clearFinished();

    static constexpr int keptItems = 100;
    static constexpr int64_t sampleMs = 700;

Q_SIGNALS:
    void changed();

private:
    TransferEvents run(const std::shared_ptr<TransferItem> &item, bool skipConflicts);
    void apply(TransferItem &item, const wire::TransferEvent &event);
    void sample(TransferItem &item, int64_t bytesDone, int64_t bytesTotal, const QDateTime &at);
    void end(TransferItem &item, TransferState state, std::optional<QString> error);
    void notify() { Q_EMIT changed(); }

    std::function<bool()> _isLocked;
    std::function<QString()> _lockedText;
    std::shared_ptr<TransferCore> _core;
    Clock _clock;
    std::vector<std::shared_ptr<TransferItem>> _items;
    // The events of the runs not yet ended, by tool id: ended when the queue goes, so nobody
    // waits for them for ever.
    std::map<uint64_t, TransferEvents> _open;
};

// The size text of byte counts and speeds: "512 B", "1.5 KB", "128 MB", "2048 TB".
QString byteSize(double n);

// The controller's one queue, made on first use and living as long as the controller: locked
// while the controller's app lock is, refusing with "Quorvane is locked" in the app's language.
TransferCenter &transfersOf(app::ToolConnections &connections);

} // namespace transfers
