#pragma once

#include <qcoro/qcorotask.h>

namespace vault {

// What leaving the app needs of the sync service: whether changes wait to be sent, and sending
// them now.
class SyncSender {
public:
    virtual ~SyncSender() = default;
    virtual bool hasChangesToSend() const = 0;
    virtual QCoro::Task<void> sendPendingNow() = 0;
};

} // namespace vault
