#pragma once

#include "app/connections/RepeatedSignIns.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace app {
class OpenVault;
}
namespace vault {
class Host;
}

namespace connections {

// Lists the repeated sign-ins and saves the chosen ones as logins. After an import this
// device's dismissals apply and nothing shows when nothing repeats; from the settings every one
// is listed, and the dialog shows also when empty.
QCoro::Task<void> showRepeatedSignIns(QWidget *context, app::OpenVault &controller, bool afterImport = false,
                                      VaultFilter vault = std::nullopt);

// The phone's list after an import (this device's dismissals apply; nothing shows when nothing
// repeats): an action sheet that saves every repeated sign-in as a login.
QCoro::Task<void> showRepeatedSignInsOnPhone(QWidget *context, app::OpenVault &controller,
                                             VaultFilter vault = std::nullopt);

// After a host was saved: offers once to keep its repeated sign-in as a saved login.
QCoro::Task<void> offerSavedLogin(QWidget *context, app::OpenVault &controller, std::shared_ptr<vault::Host> host);
// The same offer on the phone: an action sheet, then the new login's name when one is made.
QCoro::Task<void> offerSavedLoginOnPhone(QWidget *context, app::OpenVault &controller,
                                         std::shared_ptr<vault::Host> host);

// The two dialogs on their own: the chosen rows (none when cancelled), and the offer's answer
// with its label (none when dismissed).
QCoro::Task<std::optional<std::vector<SignInRow>>> askRepeatedSignIns(QWidget *context, std::vector<SignInRow> rows,
                                                                      const QString &language);
QCoro::Task<std::optional<std::pair<SignInAnswer, QString>>> askSignInOffer(QWidget *context,
                                                                            const RepeatedSignIn &repeated,
                                                                            const QString &name, const QString &servers,
                                                                            const QString &language);

} // namespace connections
