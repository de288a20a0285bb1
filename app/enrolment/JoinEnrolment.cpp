#include "app/enrolment/JoinEnrolment.h"

#include "app/enrolment/OwnerCheckHost.h"
#include "app/enrolment/SecretClipboard.h"
#include "app/shell/SettingsWindow.h"
#include "mobile/enrolment/LinkDevicePage.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>

namespace enrolment {

namespace {

// The vault password in place of the owner's check where no polkit agent answers.
QCoro::Task<std::optional<QString>> askVaultPassword(QPointer<QWidget> over, QString reason)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(over, QString(), QStringLiteral("Vault password to %1").arg(reason),
                                                QLineEdit::Password, QString(), &ok);
    if (!ok) co_return std::nullopt;
    co_return typed;
}

} // namespace

void joinEnrolment(app::HostContext host)
{
    SecretClipboard::setMessenger(host.messenger);
    OwnerCheckHost::setMessenger(host.messenger);
    // "Link a device" in the rail's profile menu and in the settings opens the page that lets a
    // new device in; the other rows stay their areas'.
    auto &services = shell::settingsServices();
    services.otherPage = [earlier = services.otherPage](app::OpenVault &vault,
                                                        const appdata::ProfileRow &row) -> QWidget * {
        if (row.kind == appdata::ProfileRow::Kind::addDevice) {
            auto *page = new LinkDevicePage(LinkDeviceApi::core(), {}, shell::settingsLanguage());
            QPointer<QWidget> over(page);
            page->setOwnerAsk(OwnerCheckHost::ask([over](QString reason) { return askVaultPassword(over, reason); }));
            return page;
        }
        return earlier ? earlier(vault, row) : nullptr;
    };
}

} // namespace enrolment
