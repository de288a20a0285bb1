#include "app/sending/JoinSending.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/lock/service/AppLock.h"
#include "app/sending/SendArrivals.h"
#include "app/sending/SendPeople.h"
#include "app/sending/SendViews.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SecuritySettingsPage.h"
#include "app/shell/ShellRail.h"
#include "app/shell/WindowManager.h"
#include "data/sending/SendService.h"
#include "data/teams/TeamService.h"
#include "data/vault/SyncService.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/sending/PhoneSend.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/vaults/VaultsTab.h"

#include <QPointer>

namespace sending {

namespace {

// The open vault's copies sent to and from people.
SendService &sendsOf(app::OpenVault &vault) { return SendService::of(vault.sync(), vault.data()); }

using SendsOwner = app::Guarded<app::OpenVault>;

vault::TransferSelection selectionOf(QStringList hostIds, QStringList groupIds)
{
    vault::TransferSelection selection;
    selection.hostIds = std::move(hostIds);
    selection.groupIds = std::move(groupIds);
    return selection;
}

// The sends page on one copy, in the shell's form: a click on the notification of an arrived
// copy. While the app is locked it waits for the unlock, so that nothing shows over the lock.
void openOnCopy(QPointer<app::AppController> controller, QPointer<QWidget> shell, const QString &sendId)
{
    if (!controller || !shell) return;
    if (app::AppLock *lock = controller->appLock(); lock && lock->locked()) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(lock, &app::AppLock::changed, shell.data(), [lock, once, controller, shell, sendId] {
            if (lock->locked()) return;
            QObject::disconnect(*once);
            openOnCopy(controller, shell, sendId);
        });
        return;
    }
    QWidget *window = shell->window();
    window->raise();
    window->activateWindow();
    if (auto *phone = qobject_cast<mobile::PhoneShell *>(shell.data())) {
        mobile::sending::openSendsPhone(phone->navigator(phone->currentTab()), sendsOf(*controller), controller->data(),
                                        controller->language(), sendId);
        return;
    }
    QWidget *context = shell;
    if (auto *manager = shell::WindowManager::of(*controller)) context = manager->dialogContext();
    showSendsPage(context, sendsOf(*controller), controller->data(), controller->language(), sendId);
}

// The phone drawer's page of sent and received copies.
class PhoneSendsPage final : public mobile::vaults::SendsPage {
public:
    void open(mobile::PhoneNavigator &navigator, mobile::vaults::Services services) override
    {
        app::OpenVault &vault = services.get<app::OpenVault>();
        mobile::sending::openSendsPhone(&navigator, sendsOf(vault), vault.data(), vault.language());
    }
};

// The phone servers page's copies sent to a person, and the row of those waiting for the user.
class PhoneCopies final : public mobile::hosts::CopiesToPeople {
public:
    QCoro::Task<void> send(QWidget *context, mobile::hosts::ServersServices services, QStringList hostIds,
                           QStringList groupIds) override
    {
        app::OpenVault &vault = services.get<app::OpenVault>();
        auto showing = mobile::sending::showSendToPersonPhone(context, sendsOf(vault), selectionOf(hostIds, groupIds),
                                                              vault.language());
        co_await std::move(showing);
    }
    QWidget *waitingRow(QWidget *context, mobile::hosts::ServersServices services) override
    {
        app::OpenVault &vault = services.get<app::OpenVault>();
        if (!vault.sync().linked()) return nullptr;
        const SendsOwner owner(vault);
        QPointer<QWidget> where(context);
        return new mobile::sending::SendWaitingRow(sendsOf(vault), vault.language(), [owner, where] {
            if (app::OpenVault *open = owner.get(); open && where)
                mobile::sending::openSendsPhone(where, sendsOf(*open), open->data(), open->language());
        });
    }
};

// The hosts page's "Send a copy" and its band while copies sent to the user wait.
class PageSends final : public hosts::HostSends {
public:
    QCoro::Task<void> sendCopy(QWidget *context, hosts::PageServices services, QStringList hostIds,
                               QStringList groupIds) override
    {
        app::OpenVault &vault = services.get<app::OpenVault>();
        auto showing = showSendToPerson(context, sendsOf(vault), selectionOf(hostIds, groupIds), vault.language());
        co_await std::move(showing);
    }
    QWidget *waitingBand(hosts::PageServices services) override
    {
        app::OpenVault &vault = services.get<app::OpenVault>();
        const SendsOwner owner(vault);
        auto where = std::make_shared<QPointer<QWidget>>();
        // The bar opens the sends dialog over the window it stands in.
        auto *bar = new SendWaitingBar(sendsOf(vault), vault.language(), [owner, where] {
            if (app::OpenVault *open = owner.get(); open && *where)
                showSendsPage(*where, sendsOf(*open), open->data(), open->language());
        });
        *where = bar;
        return bar;
    }
};

} // namespace

namespace {

// The security settings' section of the keys of people the user sends copies to.
class SecuritySendKeys final : public shell::SendKeysSection {
public:
    bool offered(shell::SecurityServices services) override { return sendsOf(services.get<app::OpenVault>()).linked(); }
    QWidget *make(shell::SecurityServices services, const QString &language) override
    {
        app::OpenVault &vault = services.get<app::OpenVault>();
        teams::TeamService *team = app::findVaultPart<teams::TeamService>(vault);
        if (!team) return nullptr;
        return new ::sending::SendKeysSection(sendsOf(vault), *team, language);
    }
};

} // namespace

void joinSending()
{
    // Each vault's service is made as its controller is, so that it follows the sync service
    // from its first state.
    app::addVaultPartMaker([](app::AppController &controller) { sendsOf(controller); });
    shell::addOpenVaultPart([](app::HostContext, app::AppController &controller, QWidget *shown) -> QObject * {
        QPointer<app::AppController> owner(&controller);
        QPointer<QWidget> shell(shown);
        SendArrivals::Hooks hooks;
        hooks.inFront = [] { return app::AppController::appInFront()(); };
        hooks.language = [owner] { return owner ? owner->language() : QStringLiteral("en"); };
        hooks.open = [owner, shell](const QString &sendId) { openOnCopy(owner, shell, sendId); };
        return new SendArrivals(sendsOf(controller), std::move(hooks));
    });
    hosts::hostSends().provide<PageSends>();
    shell::railSends().provide(shell::railOpener([](QWidget *context, app::OpenVault &vault) {
        showSendsPage(context, sendsOf(vault), vault.data(), vault.language());
    }));
    mobile::hosts::copiesToPeople().provide<PhoneCopies>();
    mobile::vaults::sendsPage().provide<PhoneSendsPage>();
    shell::sendKeysSection().provide<SecuritySendKeys>();
}

} // namespace sending
