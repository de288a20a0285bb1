#include "mobile/kit/PhoneDialogs.h"

#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneTexts.h"

#include <QLineEdit>

#include <qcoro/qcorosignal.h>

namespace mobile {

namespace {

QCoro::Task<QVariant> await(PhoneOverlay *overlay)
{
    QPointer<PhoneOverlay> guard(overlay);
    if (!guard || guard->isFinished()) co_return QVariant();
    const QVariant value = co_await qCoro(overlay, &PhoneOverlay::finished);
    co_return value;
}

} // namespace

QCoro::Task<QVariant> PhoneDialogs::openAlert(QWidget *context, AlertBox *alert, bool dismissible)
{
    auto *overlay = PhoneOverlay::open(context, alert, PhoneOverlay::Placement::centre, dismissible);
    overlay->setEnterAction([alert] { alert->runEnter(); });
    co_return co_await await(overlay);
}

QCoro::Task<QVariant> PhoneDialogs::chooseAction(QWidget *context, std::vector<SheetAction> actions,
                                                 const QString &title, const QString &message)
{
    auto *sheet = new ActionSheet(std::move(actions), title, message);
    const auto overlay = PhoneOverlay::open(context, sheet, PhoneOverlay::Placement::bottom);
    co_return co_await await(overlay);
}

QCoro::Task<bool> PhoneDialogs::confirmRemove(QWidget *context, const QString &title, const QString &message)
{
    Haptic::warning();
    const PhoneTexts &texts = PhoneTexts::of(context);
    auto *alert = new AlertBox(title, message,
                               {AlertAction::closingWith(texts.cancel, false),
                                AlertAction{texts.remove,
                                            [](AlertBox &box) {
                                                Haptic::medium();
                                                box.close(true);
                                            },
                                            QStringLiteral("confirm-remove"), true, true}});
    const QVariant answer = co_await openAlert(context, alert);
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<void> PhoneDialogs::showMessage(QWidget *context, const QString &title, const QString &text)
{
    Haptic::error();
    auto *alert = new AlertBox(title, text, {AlertAction::closingWith(PhoneTexts::of(context).close, true, {}, true)});
    co_await openAlert(context, alert);
}

QCoro::Task<std::optional<QString>> PhoneDialogs::askText(QWidget *context, const QString &title,
                                                          const QString &placeholder, const QString &initial,
                                                          const QString &accept, TextAlert::Validate validate)
{
    auto *alert = new TextAlert(title, placeholder, initial, accept, std::move(validate));
    // A stray tap beside the field must not throw the typed text away.
    auto *overlay = PhoneOverlay::open(context, alert, PhoneOverlay::Placement::centre, false);
    overlay->setEnterAction([alert] { alert->submit(); });
    alert->field()->setFocus(Qt::OtherFocusReason);
    const QVariant value = co_await await(overlay);
    if (!value.isValid()) co_return std::nullopt;
    co_return value.toString();
}

} // namespace mobile
