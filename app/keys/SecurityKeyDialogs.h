#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace keys {

// The prompts while a security key works: its PIN, and the request to touch it. The agent shows
// them while a program signs with a security key.
//
// The PIN dialog "Security key PIN": the message when given, then the wrong-PIN line in the error
// colour or the request in the muted one, and a hidden PIN field. Continue (or Return) gives the
// PIN exactly as typed, none when the field is empty; Cancel gives none.
QCoro::Task<std::optional<QString>> askSecurityKeyPin(QWidget *context, QString language,
                                                      std::optional<QString> message = std::nullopt,
                                                      bool wrong = false);

// "Touch your security key" with a USB icon and the message, or the default line; a Cancel button
// only when `onCancel` is given. Without it the dialog closes only when its owner removes it.
class SecurityKeyTouchDialog final : public QWidget {
    Q_OBJECT

public:
    SecurityKeyTouchDialog(const QString &language, std::optional<QString> message, std::function<void()> onCancel = {},
                           QWidget *parent = nullptr);
};

// Shows the touch dialog over `window` as a modal that neither a click outside nor Escape
// closes, named `name`; `closer` receives the way to remove it.
void showSecurityKeyTouch(QWidget *window, const QString &name, const QString &language, const QString &message,
                          const std::function<void(std::function<void()>)> &closer);

} // namespace keys
