#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace vault {

class AppData;
class SyncSender;

enum class Lifecycle { inactive, detach, hide, pause, show, resume };

// What the user chose after the last write before quitting failed.
enum class FailedQuitChoice { retry, quitAnyway, stay };

// Writes pending changes at once when the app loses the foreground, also sends them to the sync
// server when it is hidden, and holds a quit until the model is written. A quit whose final write
// fails is not let through silently: the user is asked to retry, to quit knowing the changes are
// lost, or to stay.
class SaveOnLeave final : public QObject {
    Q_OBJECT

public:
    using DataOf = std::function<AppData *()>;
    using MayQuit = std::function<QCoro::Task<bool>()>;
    using SyncOf = std::function<SyncSender *()>;
    using AskAfterFailedWrite = std::function<QCoro::Task<FailedQuitChoice>()>;

    static constexpr std::chrono::seconds kSendWait{20};

    SaveOnLeave(DataOf dataOf, MayQuit mayQuit, SyncOf syncOf, AskAfterFailedWrite askAfterFailedWrite,
                QObject *parent = nullptr);

    void onLifecycle(Lifecycle event);
    // Answers whether the app may exit now.
    QCoro::Task<bool> exitRequested();

    void setSendWait(std::chrono::milliseconds wait) { _sendWait = wait; }
    bool stepped() const { return _stepped; }
    bool sendPending() const { return _sendPending; }

private:
    void step(bool send);
    QCoro::Task<void> leaveTask(AppData *data, SyncSender *sync, bool sendNow);

    DataOf _dataOf;
    MayQuit _mayQuit;
    SyncOf _syncOf;
    AskAfterFailedWrite _askAfterFailedWrite;
    std::chrono::milliseconds _sendWait = kSendWait;
    bool _stepped = false;
    bool _sendPending = false;
};

} // namespace vault
