#include "app/enrolment/JoinEnrolment.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/enrolment/OwnerCheckHost.h"
#include "app/enrolment/service/SecretClipboard.h"
#include "app/keys/views/RevealGate.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "app/shell/seams/ShellSeams.h"
#include "core_api/Refusal.h"
#include "data/RequestPlace.h"
#include "data/vault/SyncService.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/enrolment/LinkDevicePage.h"
#include "mobile/enrolment/PhoneApproveSheet.h"
#include "mobile/enrolment/PhoneSecretKeyNotice.h"
#include "mobile/enrolment/PhoneStartedOverView.h"

#include <QApplication>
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

// A call on the host's window channel: none when the host has no such method or fails; other
// failures reach the caller.
QCoro::Task<std::optional<QVariant>> askWindowChannel(channels::MethodChannel channel, QString method,
                                                      QVariant arguments)
{
    try {
        co_return co_await channel.invokeMethod(method, arguments);
    } catch (const channels::MissingPluginException &) {
    } catch (const channels::PlatformException &) { }
    co_return std::nullopt;
}

// A country's name in a language, from the host.
QCoro::Task<std::optional<QString>> hostCountryName(QPointer<channels::BinaryMessenger> messenger, QString code,
                                                    QString language)
{
    if (!messenger) co_return std::nullopt;
    const channels::MethodChannel channel(messenger, QString::fromLatin1("quorvane/window"));
    const QString method = QString::fromLatin1("countryName");
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("code"), code);
    arguments.insert(QString::fromLatin1("language"), language);
    const QVariant argument(arguments);
    const std::optional<QVariant> answer = co_await askWindowChannel(channel, method, argument);
    if (!answer || answer->typeId() != QMetaType::QString) co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<bool> ownerConfirms(QPointer<QWidget> over, QString reason)
{
    const OwnerAsk owner = ownerAskOver(over.data());
    auto asking = owner(reason, QString());
    const OwnerCheck answer = co_await std::move(asking);
    co_return answer == OwnerCheck::ok;
}

// The owner's check of the keys area: revealing a stored key, allowing a use of the agent.
class OwnersConfirmation final : public keys::OwnerConfirmation {
public:
    QCoro::Task<bool> confirm(QWidget *context, QString reason) override
    {
        return ownerConfirms(context ? context : QApplication::activeWindow(), std::move(reason));
    }
};

QCoro::Task<void> approveOver(QPointer<QWidget> context, vault::SyncService &sync, QString language,
                              wire::EnrolRequestItem request, std::function<void(const QString &)> done)
{
    QCoro::Task<ApproveOutcome> shown = showPhoneApproveSheet(context, std::move(request), sync, ownerAskOver(context),
                                                              language);
    const ApproveOutcome outcome = co_await std::move(shown);
    done(outcome.toast);
}

QCoro::Task<void> startedOverOver(QPointer<QWidget> context, QPointer<vault::SyncService> sync, QString language,
                                  std::function<void(const QString &)> done)
{
    const auto signInAgain = []() -> QCoro::Task<void> {
        shell::VaultRoot *root = shell::vaultRoot().get();
        if (!root) throw core::Refusal(0, "error", "No vault is open");
        co_await root->signInAgain();
    };
    const auto restart = [sync] {
        if (sync) sync->start();
    };
    QCoro::Task<bool> shown = showPhoneStartedOverPage(context, signInAgain, restart, ownerAskOver(context), language);
    const bool restored = co_await std::move(shown);
    if (done) done(restored && context ? startedOverRestoredToast(language) : QString());
}

// Shows the Secret Key notice the sync service hands out, once, over the main window.
void showSecretKeyNoticeOf(QPointer<vault::SyncService> sync, QString language)
{
    static bool showing = false;
    if (!sync || showing) return;
    QWidget *main = shell::openMainWindow();
    if (!main) return;
    const std::optional<vault::SecretKeyNotice> notice = sync->takeSecretKeyNotice();
    if (!notice) return;
    showing = true;
    [](QWidget *over, vault::SecretKeyNotice kind, QString language) -> QCoro::Task<void> {
        QCoro::Task<void> shown = showPhoneSecretKeyNotice(over, kind, vault::SyncService::deviceName(), language);
        co_await std::move(shown);
        showing = false;
    }(main, *notice, language);
}

} // namespace

OwnerAsk ownerAskOver(QWidget *over)
{
    QPointer<QWidget> guard(over);
    return OwnerCheckHost::ask([guard](QString reason) { return askVaultPassword(guard, reason); });
}

QWidget *linkDevicePage(app::OpenVault &vault)
{
    auto *page = new LinkDevicePage(LinkDeviceApi::core(), {}, shell::settingsLanguage(), &vault.sync());
    page->setOwnerAsk(ownerAskOver(page));
    return page;
}

namespace {

// The approval sheet of each new device's request, and the page after a start-over on another
// device (by itself once, and from the rail's account entry while the state lasts).
class EnrolmentSheetsOver final : public shell::EnrolmentSheets {
public:
    void approveRequest(QWidget *context, app::OpenVault &vault, wire::EnrolRequestItem request,
                        std::function<void(const QString &)> done) override
    {
        approveOver(context, vault.sync(), vault.language(), std::move(request), std::move(done));
    }
    void showStartedOver(QWidget *context, app::OpenVault &vault, std::function<void(const QString &)> done) override
    {
        startedOverOver(context, &vault.sync(), vault.language(), std::move(done));
    }
};

// The account's switches ask the owner over the widget that changes them.
class OwnerChecksOver final : public mobile::accountpage::OwnerChecks {
public:
    OwnerAsk over(QWidget *over) override { return ownerAskOver(over); }
};

} // namespace

void joinEnrolment(app::HostContext host)
{
    SecretClipboard::setMessenger(host.messenger);
    OwnerCheckHost::setMessenger(host.messenger);
    // A new device's request names its country in the user's language.
    appdata::RequestPlace::setCountryName(
        [messenger = QPointer<channels::BinaryMessenger>(host.messenger)](QString code, QString language) {
            return hostCountryName(messenger, std::move(code), std::move(language));
        });
    mobile::accountpage::ownerChecks().provide<OwnerChecksOver>();
    // The owner's check guards other areas' steps too: showing or copying a stored private key
    // while an app lock is set, and allowing a use of the SSH agent. Where no polkit agent
    // answers, both take the vault password rather than never succeeding.
    keys::ownerConfirmation().provide<OwnersConfirmation>();
    // The shells show each new device's request in the approval sheet as it comes.
    shell::enrolmentSheets().provide<EnrolmentSheetsOver>();
    shell::railStartedOver().provide(shell::railOpener([](QWidget *context, app::OpenVault &vault) {
        QPointer<QWidget> over(context);
        startedOverOver(context, &vault.sync(), vault.language(), [over](const QString &toast) {
            if (over && !toast.isEmpty()) kit::showToast(over->window(), toast, {});
        });
    }));
    // The Secret Key notice, when the open vault's device lacks the account's key.
    static const bool noticesSecretKey = [] {
        shell::addVaultShown([](app::OpenVault &vault) {
            QPointer<vault::SyncService> sync(&vault.sync());
            const QString language = vault.language();
            QObject::connect(&vault.sync(), &vault::SyncService::changed, &vault.lifetime(),
                             [sync, language] { showSecretKeyNoticeOf(sync, language); });
            showSecretKeyNoticeOf(sync, language);
        });
        return true;
    }();
    (void)noticesSecretKey;
    // "Link a device" in the rail's profile menu and in the settings opens the page that lets a
    // new device in; the other rows stay their areas'.
    shell::addSettingsPage({appdata::ProfileRow::Kind::addDevice},
                           [](shell::SettingsVault vault) { return linkDevicePage(vault); });
}

} // namespace enrolment
