#include "app/enrolment/JoinSecureAccount.h"

#include "app/enrolment/JoinEnrolment.h"
#include "app/sessions/AppController.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/VaultPart.h"
#include "data/account/AccountApi.h"
#include "data/enrolment/SecureAccount.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/enrolment/PhoneNewKit.h"
#include "mobile/enrolment/SecureAccountPage.h"
#include "mobile/keys/KeysPage.h"

#include <QPointer>

namespace enrolment {

namespace {

// "Secure my account" of the account page and the activity section.
class SecureAccountPages final : public mobile::accountpage::SecureAccount {
public:
    void open(QWidget *context, app::OpenVault &vault) override
    {
        SecureAccountServices services;
        services.owner = ownerAskOver(context);
        services.account = account::AccountApi::core();
        // The servers' step opens the vault's keys page.
        if (auto *keys = app::findVaultPart<mobile::keys::VaultKeysPage>(vault)) {
            QPointer<mobile::keys::VaultKeysPage> alive(keys);
            services.keysPage = [alive]() -> QWidget * { return alive ? alive->page() : nullptr; };
        }
        // The done page's first step makes a new kit for the same open vault.
        QPointer<QObject> open(&vault.lifetime());
        services.newKit = [&vault, open](QWidget *over) {
            if (!open || !over) return;
            NewKitServices kit;
            kit.owner = ownerAskOver(over);
            createNewKit(over, vault, vault.language(), std::move(kit));
        };
        openSecureAccount(context, vault, vault.language(), std::move(services));
    }
    int pending() override { return SecureAccountApi::core()->pending(); }
};

// The account page's "Recovery kit" row.
class NewKitPages final : public mobile::accountpage::RecoveryKits {
public:
    QWidget *page(app::OpenVault &vault, const QString &language) override
    {
        auto *made = new PhoneRecoveryKitPage(vault, language);
        made->setOwnerAsk(ownerAskOver(made));
        return made;
    }
};

} // namespace

void joinSecureAccount(app::HostContext)
{
    app::addVaultPartMaker([](app::AppController &controller) {
        app::vaultPart<mobile::keys::VaultKeysPage>(
            controller.lifetime(), [&controller] { return new mobile::keys::VaultKeysPage(controller); });
    });
    mobile::accountpage::secureAccount().provide<SecureAccountPages>();
    mobile::accountpage::recoveryKits().provide<NewKitPages>();
}

} // namespace enrolment
