#pragma once

#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/TextAlert.h"

#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace mobile {

// The phone openers of alerts and action sheets, over the window of the context. A dismissal
// (Escape, a tap on the scrim, Cancel) yields no value: an invalid QVariant, false for yes-or-no
// questions and none for text questions.
class PhoneDialogs final {
public:
    PhoneDialogs() = delete;

    // Shows the alert; the Enter action of its first bold, safe action runs on Return.
    // A tap beside the alert closes it only when dismissible; else only its buttons and Escape do.
    static QCoro::Task<QVariant> openAlert(QWidget *context, AlertBox *alert, bool dismissible = false);
    static QCoro::Task<QVariant> chooseAction(QWidget *context, std::vector<SheetAction> actions,
                                              const QString &title = {}, const QString &message = {});
    // A warning haptic, then "Cancel" and the dangerous "Remove" (key "confirm-remove"); true
    // only for Remove, which plays the medium haptic.
    static QCoro::Task<bool> confirmRemove(QWidget *context, const QString &title, const QString &message);
    // The error haptic, then the title, the text and one "Close".
    static QCoro::Task<void> showMessage(QWidget *context, const QString &title, const QString &text = {});
    static QCoro::Task<std::optional<QString>> askText(QWidget *context, const QString &title,
                                                       const QString &placeholder, const QString &initial = {},
                                                       const QString &accept = {}, TextAlert::Validate validate = {});
};

} // namespace mobile
