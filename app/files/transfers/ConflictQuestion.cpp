#include "app/files/transfers/ConflictQuestion.h"

#include "app/files/transfers/ViewParts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/sessions/ToolConnections.h"
#include "l10n/DragTexts.h"
#include "l10n/TransferTexts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QVBoxLayout>

#include <coroutine>

namespace transfers {

QCoro::Task<ConflictReply> ConflictAnswers::answer(QString name)
{
    if (remembered) co_return ConflictReply{*remembered, true};
    const ConflictReply reply = co_await ask(name);
    if (reply.all) remembered = reply.answer;
    co_return reply;
}

namespace {

// The result of a run, settled once; the waiting coroutine resumes when it is.
struct Settle {
    std::optional<bool> result;
    std::coroutine_handle<> waiter;
    void set(bool value)
    {
        if (result) return;
        result = value;
        if (auto waiting = std::exchange(waiter, {})) waiting.resume();
    }
};

// Holds no ownership: the waiting frame keeps the settlement alive (and GCC 12 mishandles awaiters
// with destructors that are temporaries of a co_await).
struct SettleAwaiter {
    Settle *settle;
    bool await_ready() const noexcept { return settle->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { settle->waiter = handle; }
    bool await_resume() const noexcept { return *settle->result; }
};

QCoro::Task<void> answerConflict(std::shared_ptr<TransferCore> core, AskConflict ask, uint64_t requestId, QString name)
{
    ConflictReply reply{answerStop, true};
    try {
        reply = co_await ask(name);
    } catch (const std::exception &) {
        reply = ConflictReply{answerStop, true};
    }
    core->answer(requestId, uint8_t(reply.answer), reply.all);
}

} // namespace

QCoro::Task<bool> runTransfer(TransferCenter &center, QString targetFolder, std::optional<uint64_t> targetConnection,
                              QString title, QStringList sources, QString where,
                              std::optional<uint64_t> sourceConnection, bool upload, RunOptions options)
{
    const std::shared_ptr<TransferItem> before = center.items().empty() ? nullptr : center.items().front();
    const TransferEvents events = center.start(targetFolder, targetConnection, title, sources, where, sourceConnection,
                                               upload, options.move);
    const std::shared_ptr<TransferItem> head = center.items().empty() ? nullptr : center.items().front();
    if (head && head != before && options.started) options.started(head);

    auto settle = std::make_shared<Settle>();
    std::shared_ptr<TransferCore> core = center.coreHandle();
    AskConflict ask = options.ask;
    // Heard for as long as the app runs: the queue ends its runs' events when it goes.
    events.listen(
        QCoreApplication::instance(),
        [settle, core, ask](const wire::TransferEvent &event) {
            if (const auto *conflict = std::get_if<wire::TransferEventConflict>(&event)) {
                if (ask) answerConflict(core, ask, conflict->requestId, QString::fromStdString(conflict->name));
                else core->answer(conflict->requestId, answerStop, true);
            } else if (const auto *done = std::get_if<wire::TransferEventDone>(&event)) {
                settle->set(!done->cancelled && done->failures.empty());
            } else if (std::holds_alternative<wire::TransferEventFailed>(event)) {
                settle->set(false);
            }
        },
        [settle](const std::optional<QString> &) { settle->set(false); });
    SettleAwaiter awaiter{settle.get()};
    const bool result = co_await awaiter;
    co_return result;
}

QCoro::Task<bool> runTransfer(app::ToolConnections &connections, QString targetFolder,
                              std::optional<uint64_t> targetConnection, QString title, QStringList sources,
                              QString where, std::optional<uint64_t> sourceConnection, bool upload, RunOptions options)
{
    return runTransfer(transfersOf(connections), std::move(targetFolder), targetConnection, std::move(title),
                       std::move(sources), std::move(where), sourceConnection, upload, std::move(options));
}

QCoro::Task<ConflictReply> askNameConflict(QPointer<QWidget> context, QString folder, QString name, bool stop)
{
    const int unanswered = stop ? answerStop : answerSkip;
    if (!context) co_return ConflictReply{unanswered, false};
    const QString language = context->locale().name();
    const files::TransferTexts texts(language);
    const files::DT dt(language);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(kit::dialogMessage(dt.existsIn(folder, name), 420));
    auto *all = new QCheckBox(texts.t("applyToAll"));
    all->setObjectName(QStringLiteral("drag-conflict-all"));
    all->setFont(kit::T::font(13));
    column->addWidget(all);

    std::vector<QWidget *> actions;
    const auto button = [&](const char *key, const char *label, int answer, bool primary) {
        kit::ButtonFrame *b = nullptr;
        if (primary) b = new kit::PrimaryButton(texts.t(label), nullptr);
        else b = new kit::FlatButton(texts.t(label), nullptr);
        b->setObjectName(QLatin1String(key));
        b->setOnPressed([b, answer] { kit::closeDialogWith(b, answer); });
        actions.push_back(b);
    };
    if (stop) button("drag-conflict-stop", "stop", answerStop, false);
    button("drag-conflict-skip", "skip", answerSkip, false);
    button("drag-conflict-keep", "keepBoth", answerKeepBoth, false);
    button("drag-conflict-replace", "replace", answerReplace, true);
    auto *card = new kit::DialogCard(texts.t("conflictTitle"), content, actions);
    card->setObjectName(QStringLiteral("drag-conflict"));
    auto everything = std::make_shared<bool>(false);
    QObject::connect(all, &QCheckBox::toggled, all, [everything](bool on) { *everything = on; });
    kit::ModalOptions modal;
    modal.dismissible = false;
    modal.guard = false;
    const auto value = co_await openOwnDialog(context, card, modal);
    if (!value || !value->isValid()) co_return ConflictReply{unanswered, false};
    co_return ConflictReply{value->toInt(), *everything};
}

} // namespace transfers
