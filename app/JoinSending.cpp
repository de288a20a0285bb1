#include "app/sending/JoinSending.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/lock/AppLock.h"
#include "app/sending/SendArrivals.h"
#include "app/sending/SendPeople.h"
#include "app/sending/SendViews.h"
#include "app/sessions/AppController.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SecuritySettingsPage.h"
#include "app/shell/ShellRail.h"
#include "app/shell/WindowManager.h"
#include "data/sending/SendService.h"
#include "data/vault/SyncService.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/sending/PhoneSend.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/vaults/VaultsTab.h"

#include <QPointer>

namespace sending {

namespace {

app::AppController *controllerOf(app::OpenVault &vault) { return dynamic_cast<app::AppController *>(&vault); }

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
        mobile::sending::openSendsPhone(phone->navigator(phone->currentTab()), controller->sends(), controller->data(),
                                        controller->language(), sendId);
        return;
    }
    QWidget *context = shell;
    if (auto *manager = shell::WindowManager::of(*controller)) context = manager->dialogContext();
    showSendsPage(context, controller->sends(), controller->data(), controller->language(), sendId);
}

// The phone drawer's page of sent and received copies.
class PhoneSendsPage final : public mobile::vaults::SendsPage {
public:
    void open(mobile::PhoneNavigator &navigator, mobile::vaults::Services services) override
    {
        if (app::AppController *controller = controllerOf(services.get<app::OpenVault>()))
            mobile::sending::openSendsPhone(&navigator, controller->sends(), controller->data(),
                                            controller->language());
    }
};

// The phone servers page's copies sent to a person, and the row of those waiting for the user.
class PhoneCopies final : public mobile::hosts::CopiesToPeople {
public:
    QCoro::Task<void> send(QWidget *context, mobile::hosts::ServersServices services, QStringList hostIds,
                           QStringList groupIds) override
    {
        app::AppController *controller = controllerOf(services.get<app::OpenVault>());
        if (!controller) co_return;
        auto showing = mobile::sending::showSendToPersonPhone(context, controller->sends(),
                                                              selectionOf(hostIds, groupIds), controller->language());
        co_await std::move(showing);
    }
    QWidget *waitingRow(QWidget *context, mobile::hosts::ServersServices services) override
    {
        app::AppController *controller = controllerOf(services.get<app::OpenVault>());
        if (!controller || !controller->sync().linked()) return nullptr;
        QPointer<app::AppController> owner(controller);
        QPointer<QWidget> where(context);
        return new mobile::sending::SendWaitingRow(controller->sends(), controller->language(), [owner, where] {
            if (owner && where)
                mobile::sending::openSendsPhone(where, owner->sends(), owner->data(), owner->language());
        });
    }
};

} // namespace

void joinSending()
{
    shell::addOpenVaultPart([](app::HostContext, app::AppController &controller, QWidget *shown) -> QObject * {
        QPointer<app::AppController> owner(&controller);
        QPointer<QWidget> shell(shown);
        SendArrivals::Hooks hooks;
        hooks.inFront = [] { return app::AppController::appInFront()(); };
        hooks.language = [owner] { return owner ? owner->language() : QStringLiteral("en"); };
        hooks.open = [owner, shell](const QString &sendId) { openOnCopy(owner, shell, sendId); };
        return new SendArrivals(controller.sends(), std::move(hooks));
    });
    hosts::pageHooks().sendCopy = [](QWidget *context, hosts::PageServices services, QStringList hostIds,
                                     QStringList groupIds) -> QCoro::Task<void> {
        app::AppController *controller = controllerOf(services.get<app::OpenVault>());
        if (!controller) co_return;
        auto showing = showSendToPerson(context, controller->sends(), selectionOf(hostIds, groupIds),
                                        controller->language());
        co_await std::move(showing);
    };
    hosts::pageHooks().sendsBanner = [](hosts::PageServices services) -> QWidget * {
        app::AppController *controller = controllerOf(services.get<app::OpenVault>());
        if (!controller) return nullptr;
        QPointer<app::AppController> owner(controller);
        auto where = std::make_shared<QPointer<QWidget>>();
        // The bar opens the sends dialog over the window it stands in.
        auto *bar = new SendWaitingBar(controller->sends(), controller->language(), [owner, where] {
            if (owner && *where) showSendsPage(*where, owner->sends(), owner->data(), owner->language());
        });
        *where = bar;
        return bar;
    };
    shell::railHooks().sends = [](QWidget *context, app::OpenVault &vault) {
        if (app::AppController *controller = controllerOf(vault))
            showSendsPage(context, controller->sends(), controller->data(), controller->language());
    };
    mobile::hosts::copiesToPeople().provide<PhoneCopies>();
    mobile::vaults::sendsPage().provide<PhoneSendsPage>();
    shell::sendKeysSection() = [](shell::SecurityServices services, const QString &language) -> QWidget * {
        app::AppController *controller = controllerOf(services.get<app::OpenVault>());
        if (!controller) return nullptr;
        return new SendKeysSection(controller->sends(), controller->team(), language);
    };
}

} // namespace sending
