#include "app/diagnostics/JoinDiagnostics.h"

#include "app/diagnostics/FeedbackDialog.h"
#include "app/diagnostics/LocalNotify.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/Commands.h"
#include "app/shell/ShellRail.h"
#include "app/shell/WindowManager.h"

namespace diagnostics {

void joinDiagnostics(app::HostContext host)
{
    LocalNotify::setMessenger(host.messenger);
    // The palette, the menu bar and the profile menu open the feedback dialog; it sends through
    // the open vault's product service.
    shell::commandHooks().feedback = [](QWidget *context) {
        shell::WindowManager *windows = shell::WindowManager::current();
        if (auto *product = product::ProductService::current(); product && windows)
            showFeedback(context, *product, windows->services().get<app::OpenVault>().language());
    };
    shell::railHooks().feedback = [](QWidget *context, app::OpenVault &vault) {
        if (auto *product = product::ProductService::current()) showFeedback(context, *product, vault.language());
    };
}

} // namespace diagnostics
