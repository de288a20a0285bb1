#include "app/kit/AfterPaint.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace kit {

namespace {

const QEvent::Type kAfterPaint = QEvent::Type(QEvent::registerEventType());

class AfterPaint final : public QObject {
public:
    AfterPaint(QObject *context, std::function<void()> work) : QObject(context), _work(std::move(work)) { }

    bool event(QEvent *event) override
    {
        if (event->type() != kAfterPaint) return QObject::event(event);
        const std::function<void()> work = std::move(_work);
        deleteLater();
        work();
        return true;
    }

private:
    std::function<void()> _work;
};

} // namespace

void afterPendingPaint(QObject *context, std::function<void()> work)
{
    auto *runner = new AfterPaint(context, std::move(work));
    QCoreApplication::postEvent(runner, new QEvent(kAfterPaint), Qt::LowEventPriority - 1);
}

} // namespace kit
