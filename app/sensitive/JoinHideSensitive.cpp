#include "app/sensitive/JoinHideSensitive.h"

#include "app/sensitive/SensitiveFlows.h"
#include "app/sensitive/SensitiveSettings.h"
#include "app/sensitive/service/HideSensitive.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/SessionMade.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/JoinShell.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabView.h"
#include "mobile/terminal/TerminalSettingsPage.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

namespace sensitive {

HideSensitive &hideFor(HideServices services)
{
    app::OpenVault &vault = services.get<app::OpenVault>();
    const app::Guarded<app::SessionTabs> tabs(services.get<app::SessionTabs>());
    return app::vaultPart<HideSensitive>(vault.lifetime(), [&vault, tabs] {
        return new HideSensitive(vault.data(), [tabs](const vault::Host &host, const std::optional<QString> &password) {
            return tabs ? tabs->knownSecretsFor(host, password) : std::vector<wire::KnownSecret>();
        });
    });
}

namespace {

// The phone terminal settings' sections of hiding sensitive data.
class PhoneHideSections final : public mobile::SensitiveSettings {
public:
    std::vector<QWidget *> sections(QObject &lifetime, const QString &language, std::function<void()> rebuild) override
    {
        // Made with the vault's shell, below.
        auto *hide = app::findVaultPart<HideSensitive>(lifetime);
        if (!hide) return {};
        return hideSettingsSections(*hide, language, std::move(rebuild));
    }
};

} // namespace

void joinHideSensitive()
{
    // Made as the vault opens, so that its settings show before any session.
    shell::addShellPart([](app::HostContext, app::AppController &controller) -> QObject * {
        hideFor(controller);
        return nullptr;
    });
    app::sessionMade() = [before = app::sessionMade()](app::SessionMadeIn in, terminal::TerminalSession &session,
                                                       const std::shared_ptr<vault::Host> &host) {
        if (before) before(in, session, host);
        hideFor(in).registerSession(session, host);
    };
    workspace::tabViewHooks().coveredValue = [](QWidget *context, app::TerminalPane &pane, int column, int row,
                                                QPoint global) {
        terminal::TerminalSession &session = pane.session();
        HideSensitive *hide = HideSensitive::forSession(session.id());
        const std::optional<bool> personal = session.renderer().coveredAt(column, row);
        if (!hide || !personal) return;
        showCoveredValue(context, *hide, session, global, column, *personal, row);
    };
    mobile::sensitiveSettings().provide<PhoneHideSections>();
    workspace::tabMenuHooks().hideAlways = [](app::TerminalPane &pane) -> std::optional<bool> {
        HideSensitive *hide = HideSensitive::forSession(pane.session().id());
        if (!hide || !pane.host()) return std::nullopt;
        return hide->alwaysFor(pane.host().get());
    };
    workspace::tabMenuHooks().setHideAlways = [](app::TerminalPane &pane, bool on) {
        if (HideSensitive *hide = HideSensitive::forSession(pane.session().id()))
            hide->setAlways(pane.host().get(), on, &pane.session());
    };
    workspace::tabViewHooks().hideValue = [](QWidget *context, app::TerminalPane &pane) {
        terminal::TerminalSession &session = pane.session();
        if (HideSensitive *hide = HideSensitive::forSession(session.id()))
            teachSensitiveRule(context, *hide, session, true, std::nullopt);
    };
}

} // namespace sensitive
