#pragma once

// Name conflicts of a transfer: starting a transfer in the queue with its conflicts answered by a
// question function, remembering an answer given for all across one user action, and the desktop
// question "File already exists".

#include "app/files/transfers/TransferCenter.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace transfers {

// An answer (answerSkip, answerReplace, answerKeepBoth or answerStop) and whether it is for every
// later conflict of the transfer.
struct ConflictReply {
    int answer = answerStop;
    bool all = false;
    bool operator==(const ConflictReply &) const = default;
};

// Asks about one conflicting name.
using AskConflict = std::function<QCoro::Task<ConflictReply>(QString name)>;

// Remembers an answer given for all across the transfers or promised files of one user action
// (one drop, one drag-out); made for the action and dropped with it.
class ConflictAnswers final {
public:
    explicit ConflictAnswers(AskConflict ask) : ask(std::move(ask)) { }
    // The remembered answer for all without asking; else asks, remembering an answer for all.
    QCoro::Task<ConflictReply> answer(QString name);

    AskConflict ask;
    std::optional<int> remembered;
};

struct RunOptions {
    // Who answers the conflicts; without one every conflict stops the transfer (nothing at the
    // target is ever replaced unasked).
    AskConflict ask;
    bool move = false;
    // Called once with the new item; never for a refused start.
    std::function<void(const std::shared_ptr<TransferItem> &)> started;
};

// Starts the transfer in the queue and answers its conflicts; true only when it ended with a done
// event that is not cancelled and has no failures. A question that fails answers stop.
QCoro::Task<bool> runTransfer(TransferCenter &center, QString targetFolder, std::optional<uint64_t> targetConnection,
                              QString title, QStringList sources, QString where,
                              std::optional<uint64_t> sourceConnection, bool upload, RunOptions options = {});
QCoro::Task<bool> runTransfer(app::ToolConnections &connections, QString targetFolder,
                              std::optional<uint64_t> targetConnection, QString title, QStringList sources,
                              QString where, std::optional<uint64_t> sourceConnection, bool upload,
                              RunOptions options = {});

// The desktop question "File already exists" over the context's window: Stop (with `stop`), Skip,
// Keep both and Replace, with "Apply to all". Closed without an answer, or without a window to
// ask in, it answers stop when offered, else skip.
QCoro::Task<ConflictReply> askNameConflict(QPointer<QWidget> context, QString folder, QString name, bool stop = false);

} // namespace transfers
