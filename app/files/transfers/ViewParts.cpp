#include "app/files/transfers/ViewParts.h"

#include "app/kit/ModalHost.h"

#include <QCoreApplication>

#include <coroutine>
#include <memory>

namespace transfers {

namespace {

// The answer of one dialog; the waiting coroutine resumes on a later turn of the event loop, never
// inside the destruction of the window that held the dialog.
struct DialogAnswer {
    std::optional<std::optional<QVariant>> value;
    std::coroutine_handle<> waiter;
    void set(std::optional<QVariant> answer)
    {
        if (value) return;
        value = std::move(answer);
        if (auto waiting = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(
                qApp, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
};

// Holds no ownership: the waiting frame keeps the answer alive (and GCC 12 mishandles awaiters
// with destructors that are temporaries of a co_await).
struct DialogAwaiter {
    DialogAnswer *answer;
    bool await_ready() const noexcept { return answer->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { answer->waiter = handle; }
    std::optional<QVariant> await_resume() const { return *answer->value; }
};

} // namespace

QCoro::Task<std::optional<QVariant>> openOwnDialog(QWidget *context, QWidget *card, kit::ModalOptions options)
{
    auto answer = std::make_shared<DialogAnswer>();
    kit::ModalRoute *route = context ? kit::pushModal(context, card, options) : nullptr;
    if (!route) {
        if (!context) delete card;
        co_return std::nullopt;
    }
    // Heard directly: a route destroyed with its window ends with no value, and nobody waits.
    QObject::connect(route, &kit::ModalRoute::finished, [answer](const QVariant &value, bool hasValue) {
        answer->set(hasValue ? std::optional<QVariant>(value) : std::nullopt);
    });
    DialogAwaiter awaiter{answer.get()};
    std::optional<QVariant> value = co_await awaiter;
    co_return value;
}

} // namespace transfers
