#include "app/enrolment/JoinEnrolment.h"

#include "app/enrolment/OwnerCheckHost.h"
#include "app/enrolment/SecretClipboard.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellSeams.h"
#include "mobile/enrolment/LinkDevicePage.h"
#include "mobile/enrolment/PhoneApproveSheet.h"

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

OwnerAsk ownerAskOver(QWidget *over)
{
    QPointer<QWidget> guard(over);
    return OwnerCheckHost::ask([guard](QString reason) { return askVaultPassword(guard, reason); });
}

QCoro::Task<void> approveOver(QPointer<QWidget> context, vault::SyncService &sync, QString language,
                              wire::EnrolRequestItem request, std::function<void(const QString &)> done)
{
    QCoro::Task<ApproveOutcome> shown = showPhoneApproveSheet(context, std::move(request), sync, ownerAskOver(context),
                                                              language);
    const ApproveOutcome outcome = co_await std::move(shown);
    done(outcome.toast);
}

} // namespace

void joinEnrolment(app::HostContext host)
{
    SecretClipboard::setMessenger(host.messenger);
    OwnerCheckHost::setMessenger(host.messenger);
    // The shells show each new device's request in the approval sheet as it comes.
    shell::seams().approveEnrolRequest = [](QWidget *context, app::OpenVault &vault, wire::EnrolRequestItem request,
                                            std::function<void(const QString &)> done) {
        approveOver(context, vault.sync(), vault.language(), std::move(request), std::move(done));
    };
    // "Link a device" in the rail's profile menu and in the settings opens the page that lets a
    // new device in; the other rows stay their areas'.
    auto &services = shell::settingsServices();
    services.otherPage = [earlier = services.otherPage](app::OpenVault &vault,
                                                        const appdata::ProfileRow &row) -> QWidget * {
        if (row.kind == appdata::ProfileRow::Kind::addDevice) {
            auto *page = new LinkDevicePage(LinkDeviceApi::core(), {}, shell::settingsLanguage(), &vault.sync());
            page->setOwnerAsk(ownerAskOver(page));
            return page;
        }
        return earlier ? earlier(vault, row) : nullptr;
    };
}

} // namespace enrolment
