#include "app/sensitive/JoinHideSensitive.h"

#include "app/sensitive/SensitiveFlows.h"
#include "app/sensitive/SensitiveSettings.h"
#include "app/sensitive/service/HideSensitive.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionMade.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/JoinShell.h"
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

// A click on a covered value of a pane's terminal, and the terminal menu's teaching of the rule.
class PaneCoveredValues final : public workspace::CoveredValues {
public:
    void show(QWidget *context, app::TerminalPane &pane, int column, int row, QPoint global) override
    {
        terminal::TerminalSession &session = pane.session();
        HideSensitive *hide = HideSensitive::forSession(session.id());
        const std::optional<bool> personal = session.renderer().coveredAt(column, row);
        if (!hide || !personal) return;
        showCoveredValue(context, *hide, session, global, column, *personal, row);
    }
    void teachRule(QWidget *context, app::TerminalPane &pane) override
    {
        terminal::TerminalSession &session = pane.session();
        if (HideSensitive *hide = HideSensitive::forSession(session.id()))
            teachSensitiveRule(context, *hide, session, true, std::nullopt);
    }
};

// "Always for this server" of the session menus.
class AlwaysForServer final : public app::HideAlwaysForServer {
public:
    std::optional<bool> isOn(app::TerminalPane &pane) override
    {
        HideSensitive *hide = HideSensitive::forSession(pane.session().id());
        if (!hide || !pane.host()) return std::nullopt;
        return hide->alwaysFor(pane.host().get());
    }
    void set(app::TerminalPane &pane, bool on) override
    {
        if (HideSensitive *hide = HideSensitive::forSession(pane.session().id()))
            hide->setAlways(pane.host().get(), on, &pane.session());
    }
};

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
    app::addSessionMade([](app::SessionMadeIn in, terminal::TerminalSession &session,
                           const std::shared_ptr<vault::Host> &host) { hideFor(in).registerSession(session, host); });
    app::addSessionPassword([](app::SessionMadeIn in, terminal::TerminalSession &session, const QString &password) {
        hideFor(in).connecting(session, password);
    });
    workspace::coveredValues().provide<PaneCoveredValues>();
    mobile::sensitiveSettings().provide<PhoneHideSections>();
    app::hideAlwaysForServer().provide<AlwaysForServer>();
}

} // namespace sensitive
