#include "data/vault/SaveOnLeave.h"

#include "data/vault/AppData.h"
#include "data/vault/SyncSender.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace vault {

namespace {

// Fires done() once: when the send finishes or when the wait runs out, whichever comes first.
class SendWait final : public QObject {
    Q_OBJECT
public:
    void finish()
    {
        if (_finished) return;
        _finished = true;
        Q_EMIT done();
    }
    bool finished() const { return _finished; }
Q_SIGNALS:
    void done();

private:
    bool _finished = false;
};

QCoro::Task<void> sendAndSignal(SyncSender *sync, QPointer<SendWait> wait)
{
    try {
        co_await sync->sendPendingNow();
    } catch (const std::exception &) { }
    if (wait) wait->finish();
}

} // namespace

SaveOnLeave::SaveOnLeave(DataOf dataOf, MayQuit mayQuit, SyncOf syncOf, AskAfterFailedWrite askAfterFailedWrite,
                         QObject *parent)
    : QObject(parent), _dataOf(std::move(dataOf)), _mayQuit(std::move(mayQuit)), _syncOf(std::move(syncOf)),
      _askAfterFailedWrite(std::move(askAfterFailedWrite))
{ }

void SaveOnLeave::onLifecycle(Lifecycle event)
{
    switch (event) {
    case Lifecycle::inactive:
    case Lifecycle::detach:
        step(false);
        break;
    case Lifecycle::hide:
    case Lifecycle::pause:
        step(true);
        break;
    case Lifecycle::show:
    case Lifecycle::resume:
        _stepped = false;
        _sendPending = false;
        break;
    }
}

void SaveOnLeave::step(bool send)
{
    AppData *data = _dataOf ? _dataOf() : nullptr;
    if (!data) return;
    SyncSender *sync = _syncOf ? _syncOf() : nullptr;
    bool waiting;
    if (_sendPending || data->hasUnsavedChanges()) waiting = true;
    else if (_stepped) waiting = false;
    else waiting = sync && sync->hasChangesToSend();
    _sendPending = waiting;
    _stepped = true;
    const bool sendNow = send && waiting && sync;
    if (sendNow) _sendPending = false;
    leaveTask(data, sync, sendNow);
}

QCoro::Task<void> SaveOnLeave::leaveTask(AppData *data, SyncSender *sync, bool sendNow)
{
    QPointer<AppData> model(data);
    co_await data->flush();
    if (!sendNow || !model) co_return;
    auto wait = std::make_unique<SendWait>();
    QTimer::singleShot(_sendWait, wait.get(), [w = wait.get()] { w->finish(); });
    sendAndSignal(sync, QPointer<SendWait>(wait.get()));
    if (!wait->finished()) co_await qCoro(wait.get(), &SendWait::done);
}

QCoro::Task<bool> SaveOnLeave::exitRequested()
{
    QPointer<SaveOnLeave> self(this);
    if (!_mayQuit || !(co_await _mayQuit())) co_return false;
    if (!self) co_return true;
    for (;;) {
        QPointer<AppData> data(_dataOf ? _dataOf() : nullptr);
        if (!data) co_return true;
        // Paused writes with nothing held back have nothing to lose.
        if (data->writesPaused() && !data->hasUnsavedChanges()) co_return true;
        const bool written = co_await data->flush();
        if (written || !self) co_return true;
        if (!_askAfterFailedWrite) {
            qDebug().noquote() << QStringLiteral("Quit held: the last changes could not be written");
            co_return false;
        }
        const FailedQuitChoice choice = co_await _askAfterFailedWrite();
        if (!self) co_return false;
        if (choice == FailedQuitChoice::quitAnyway) co_return true;
        if (choice == FailedQuitChoice::stay) co_return false;
    }
}

} // namespace vault

#include "SaveOnLeave.moc"
