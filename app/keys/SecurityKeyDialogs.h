#pragma once

#include "app/keys/SecurityKeys.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vault {
class AppData;
class SshKey;
} // namespace vault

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

// The creation of a security key from the keychain page: the dialog "New security key" (name,
// and folded options: type, the PIN every time, storage on the key, the application), none when
// cancelled.
QCoro::Task<std::optional<SecurityKeyRequest>> askSecurityKey(QWidget *context, QString language);

// Runs the operation under the touch dialog with Cancel; its value, or none when the user
// cancelled (the operation goes on and what it answers later is dropped).
QCoro::Task<std::optional<wire::SecurityKeyOutcome>> whileTouching(QWidget *context, QString language,
                                                                   QCoro::Task<wire::SecurityKeyOutcome> operation);

// The text shown for a failure of the creation.
QString securityKeyError(const QString &language, const QString &code, const QString &message);

// Makes the key on the authenticator (the PIN asked first when the request wants it, again after
// a PIN problem, four attempts in all) and stores it in the vault data; none when it was not made
// (the reason shown in the message bar) or the user cancelled.
QCoro::Task<std::shared_ptr<vault::SshKey>> makeSecurityKey(QWidget *context, vault::AppData &data,
                                                            SecurityKeyRequest request, std::optional<QString> vaultId,
                                                            QString language);

} // namespace keys
