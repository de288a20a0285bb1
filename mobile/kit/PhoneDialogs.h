#pragma once

#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/TextAlert.h"

#include <QStringList>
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
    // Guarded, a second alert of the same context while the first shows is not opened and
    // answers no value.
    static QCoro::Task<QVariant> openAlert(QWidget *context, AlertBox *alert, bool dismissible = false,
                                           bool guard = true);
    // The action sheet at the bottom, guarded as an alert is.
    static QCoro::Task<QVariant> chooseAction(QWidget *context, std::vector<SheetAction> actions,
                                              const QString &title = {}, const QString &message = {});
    // A warning haptic, then the input (the command, path or text about to be sent) in a code box
    // with the warning lines under it, "Cancel" (key "guard-cancel", also Enter) and the dangerous
    // confirm label (key "guard-accept"); true only for the confirm action. Never refused by the
    // guard, and a tap beside it does not close it.
    static QCoro::Task<bool> askBeforeInput(QWidget *context, const QString &title, const QString &input,
                                            const QStringList &warnings, const QString &confirmLabel);
    // A warning haptic, then "Cancel" and the dangerous "Remove" (key "confirm-remove"); true
    // only for Remove, which plays the medium haptic.
    static QCoro::Task<bool> confirmRemove(QWidget *context, const QString &title, const QString &message);
    // The feel (by default the error haptic; none plays nothing), then the title, the text and
    // one "Close".
    static QCoro::Task<void> showMessage(QWidget *context, const QString &title, const QString &text = {},
                                         std::optional<HapticKind> feel = HapticKind::error);
    static QCoro::Task<std::optional<QString>> askText(QWidget *context, const QString &title,
                                                       const QString &placeholder, const QString &initial = {},
                                                       const QString &accept = {}, TextAlert::Validate validate = {});
};

} // namespace mobile
