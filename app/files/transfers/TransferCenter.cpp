#include "app/files/transfers/TransferCenter.h"

#include "app/lock/service/AppLock.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/ToolConnections.h"
#include "app/sessions/VaultPart.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Tools.h"
#include "l10n/TransferTexts.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace transfers {

QString stateText(TransferState state)
{
    static const char *names[] = {"running", "done", "failed", "cancelled"};
    return QStringLiteral("TransferState.") + QLatin1String(names[int(state)]);
}

namespace {

class RealTransferCore final : public TransferCore {
public:
    uint64_t newToolId() override { return core::tools::newToolId(); }
    core::EventStream<wire::TransferEvent> transfer(uint64_t toolId, std::optional<uint64_t> sourceConnection,
                                                    std::vector<std::string> sources,
                                                    std::optional<uint64_t> targetConnection, std::string targetFolder,
                                                    bool move) override
    {
        return core::tools::fsTransfer(toolId, sourceConnection, sources, targetConnection, targetFolder, move);
    }
    // Both operations cannot fail and nothing waits for them; the bridge may still refuse the call
    // (the core gone at exit), which leaves nothing to do: it is no error to raise in a destructor.
    void cancel(uint64_t toolId) override
    {
        try {
            core::tools::fsTransferCancel(toolId);
        } catch (const std::exception &) { }
    }
    void answer(uint64_t requestId, uint8_t answer, bool all) override
    {
        try {
            core::tools::fsAnswerConflict(requestId, answer, all);
        } catch (const std::exception &) { }
    }
};

int64_t clampCount(uint64_t n)
{
    return n > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(n);
}

QString errorTextOf(const std::exception_ptr &error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return core::shownError(e);
    } catch (...) { }
    return {};
}

} // namespace

std::shared_ptr<TransferCore> TransferCore::real() { return std::make_shared<RealTransferCore>(); }

// --- TransferEvents ---

struct TransferEvents::State {
    struct Listener {
        QPointer<QObject> context;
        OnEvent onEvent;
        OnEnd onEnd;
    };
    std::vector<Listener> listeners;
    bool ended = false;
};

TransferEvents::TransferEvents() : _s(std::make_shared<State>()) { }

void TransferEvents::listen(QObject *context, OnEvent onEvent, OnEnd onEnd) const
{
    _s->listeners.push_back({context, std::move(onEvent), std::move(onEnd)});
}

bool TransferEvents::ended() const { return _s->ended; }

int TransferEvents::listeners() const
{
    return int(std::count_if(_s->listeners.begin(), _s->listeners.end(),
                             [](const State::Listener &l) { return bool(l.context); }));
}

void TransferEvents::push(const wire::TransferEvent &event) const
{
    if (_s->ended) return;
    // A listener may add another while it runs; the copy keeps this delivery to those present.
    const auto listeners = _s->listeners;
    for (const auto &listener : listeners)
        if (listener.context && listener.onEvent) listener.onEvent(event);
}

void TransferEvents::end(const std::optional<QString> &error) const
{
    if (_s->ended) return;
    _s->ended = true;
    const auto listeners = std::exchange(_s->listeners, {});
    for (const auto &listener : listeners)
        if (listener.context && listener.onEnd) listener.onEnd(error);
}

// --- TransferItem ---

std::optional<double> TransferItem::fraction() const
{
    if (bytesTotal <= 0) return std::nullopt;
    return std::clamp(double(bytesDone) / double(bytesTotal), 0.0, 1.0);
}

double TransferItem::speed(const QDateTime &now) const
{
    if (state == TransferState::running) return rate;
    const qint64 elapsed = startedAt.msecsTo(endedAt.value_or(now));
    if (elapsed <= 0) return 0;
    return double(bytesDone) * 1000.0 / double(elapsed);
}

// --- TransferCenter ---

TransferCenter::TransferCenter(std::function<bool()> isLocked, std::function<QString()> lockedText,
                               std::shared_ptr<TransferCore> core, QObject *parent)
    : QObject(parent), _isLocked(std::move(isLocked)), _lockedText(std::move(lockedText)),
      _core(core ? std::move(core) : TransferCore::real()), _clock([] { return QDateTime::currentDateTime(); })
{ }

TransferCenter::~TransferCenter()
{
    // Nobody is left to answer their questions or show their end: the core stops them.
    for (const auto &item : _items)
        if (item->state == TransferState::running && item->toolId != 0) _core->cancel(item->toolId);
    for (const auto &[toolId, events] : std::exchange(_open, {})) events.end(std::nullopt);
}

int TransferCenter::running() const
{
    return int(std::count_if(_items.begin(), _items.end(),
                             [](const auto &item) { return item->state == TransferState::running; }));
}

TransferEvents TransferCenter::start(const QString &targetFolder, std::optional<uint64_t> targetConnection,
                                     const QString &title, const QStringList &sources, const QString &where,
                                     std::optional<uint64_t> sourceConnection, bool upload, bool move)
{
    if (!sourceConnection && _isLocked && _isLocked()) {
        TransferEvents refused;
        const QString text = _lockedText ? _lockedText() : QString();
        // Delivered on the next turn, so the caller listens first; also when the queue is gone by
        // then, so nobody waits for it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [refused, text] {
                refused.push(wire::TransferEventFailed{text.toStdString()});
                refused.end(std::nullopt);
            },
            Qt::QueuedConnection);
        return refused;
    }
    std::vector<std::string> paths;
    paths.reserve(size_t(sources.size()));
    for (const QString &source : sources) paths.push_back(source.toStdString());
    auto item = std::make_shared<TransferItem>();
    item->title = title;
    item->upload = upload;
    item->where = where;
    item->starter = [core = _core, sourceConnection, paths, targetConnection, folder = targetFolder.toStdString(),
                     move](uint64_t toolId) {
        return core->transfer(toolId, sourceConnection, paths, targetConnection, folder, move);
    };
    item->startedAt = item->sampleTime = now();
    _items.insert(_items.begin(), item);
    while (int(_items.size()) > keptItems) {
        const auto oldest = std::find_if(_items.rbegin(), _items.rend(),
                                         [](const auto &it) { return it->state != TransferState::running; });
        if (oldest == _items.rend()) break;
        _items.erase(std::next(oldest).base());
    }
    notify();
    return run(item, false);
}

TransferEvents TransferCenter::run(const std::shared_ptr<TransferItem> &item, bool skipConflicts)
{
    uint64_t toolId = 0;
    core::EventStream<wire::TransferEvent> stream;
    try {
        toolId = _core->newToolId();
        item->toolId = toolId;
        stream = item->starter(toolId);
    } catch (const std::exception &error) {
        // The bridge refused to start it (no core library, a call before it is ready): the item
        // fails at once and the caller hears it as an error, like any set-up failure.
        const QString text = core::shownError(error);
        end(*item, TransferState::failed, text);
        TransferEvents failed;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [failed, text] { failed.end(text); }, Qt::QueuedConnection);
        return failed;
    }
    TransferEvents events;
    _open[toolId] = events;
    std::weak_ptr<TransferItem> weak = item;
    // Events of a run that a retry has replaced change nothing.
    const auto current = [weak, toolId]() -> std::shared_ptr<TransferItem> {
        auto it = weak.lock();
        return it && it->toolId == toolId ? it : nullptr;
    };
    stream.listen(
        this,
        [this, current, events, skipConflicts](const wire::TransferEvent &event) {
            if (auto it = current()) apply(*it, event);
            if (const auto *conflict = std::get_if<wire::TransferEventConflict>(&event)) {
                // A retried run keeps what exists at the target; a run nobody listens to stops
                // rather than leave the core waiting for an answer.
                if (skipConflicts) _core->answer(conflict->requestId, answerSkip, true);
                else if (events.listeners() == 0) _core->answer(conflict->requestId, answerStop, true);
            }
            events.push(event);
        },
        [this, current, events, toolId](std::exception_ptr error) {
            const QString text = errorTextOf(error);
            if (auto it = current(); it && it->state == TransferState::running) end(*it, TransferState::failed, text);
            _open.erase(toolId);
            events.end(text);
        },
        [this, current, events, toolId] {
            if (auto it = current(); it && it->state == TransferState::running)
                end(*it, TransferState::failed, std::nullopt);
            _open.erase(toolId);
            events.end(std::nullopt);
        });
    return events;
}

void TransferCenter::apply(TransferItem &item, const wire::TransferEvent &event)
{
    if (item.state != TransferState::running) return;
    if (const auto *progress = std::get_if<wire::TransferEventProgress>(&event)) {
        const QString path = QString::fromStdString(progress->currentPath);
        item.current = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        item.filesDone = clampCount(progress->filesDone);
        item.filesTotal = clampCount(progress->filesTotal);
        sample(item, clampCount(progress->bytesDone), clampCount(progress->bytesTotal), now());
        notify();
    } else if (const auto *done = std::get_if<wire::TransferEventDone>(&event)) {
        if (item.bytesTotal > 0 && !done->cancelled && done->failures.empty()) item.bytesDone = item.bytesTotal;
        const TransferState state = done->cancelled ? TransferState::cancelled
            : !done->failures.empty()               ? TransferState::failed
                                                    : TransferState::done;
        std::optional<QString> error;
        if (!done->failures.empty()) error = QString::fromStdString(done->failures.front());
        end(item, state, error);
    } else if (const auto *failed = std::get_if<wire::TransferEventFailed>(&event)) {
        end(item, TransferState::failed, QString::fromStdString(failed->message));
    }
}

void TransferCenter::sample(TransferItem &item, int64_t bytesDone, int64_t bytesTotal, const QDateTime &at)
{
    const int64_t elapsed = item.sampleTime.msecsTo(at);
    if (elapsed >= sampleMs) {
        const double measured = double(bytesDone - item.sampleBytes) * 1000.0 / double(elapsed);
        item.rate = item.rate == 0 ? measured : 0.5 * item.rate + 0.5 * measured;
        item.sampleTime = at;
        item.sampleBytes = bytesDone;
    }
    item.bytesDone = bytesDone;
    item.bytesTotal = bytesTotal;
}

void TransferCenter::end(TransferItem &item, TransferState state, std::optional<QString> error)
{
    item.state = state;
    item.error = std::move(error);
    item.endedAt = now();
    notify();
}

void TransferCenter::cancel(const std::shared_ptr<TransferItem> &item)
{
    if (!item || item->state != TransferState::running || item->toolId == 0) return;
    _core->cancel(item->toolId);
}

std::optional<TransferEvents> TransferCenter::retry(const std::shared_ptr<TransferItem> &item)
{
    if (!item || (item->state != TransferState::failed && item->state != TransferState::cancelled)) return std::nullopt;
    item->state = TransferState::running;
    item->error.reset();
    item->endedAt.reset();
    item->bytesDone = item->filesDone = 0;
    item->startedAt = item->sampleTime = now();
    item->sampleBytes = 0;
    item->rate = 0;
    _items.erase(std::remove(_items.begin(), _items.end(), item), _items.end());
    _items.insert(_items.begin(), item);
    notify();
    return run(item, true);
}

void TransferCenter::clearFinished()
{
    _items.erase(std::remove_if(_items.begin(), _items.end(),
                                [](const auto &item) { return item->state != TransferState::running; }),
                 _items.end());
    notify();
}

QString byteSize(double n)
{
    if (n < 1024) return QString::number(std::llround(n)) + QStringLiteral(" B");
    static const char *units[] = {"KB", "MB", "GB", "TB"};
    double v = n / 1024;
    int unit = 0;
    while (v >= 1024 && unit < 3) {
        v /= 1024;
        ++unit;
    }
    const QString number = v >= 100 ? QString::number(std::llround(v)) : QString::number(v, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

TransferCenter &transfersOf(app::ToolConnections &connections)
{
    const app::Guarded<app::ToolConnections> owner(connections);
    return app::vaultPart<TransferCenter>(connections.lifetime(), QStringLiteral("quorvane-transfers"), [owner] {
        return new TransferCenter(
            [owner] { return owner && owner->appLock() && owner->appLock()->locked(); },
            [owner] { return files::TransferTexts(owner ? owner->language() : QStringLiteral("en")).locked(); },
            nullptr);
    });
}

} // namespace transfers
