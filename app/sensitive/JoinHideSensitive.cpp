#include "app/sensitive/JoinHideSensitive.h"

#include "app/sensitive/HideSensitive.h"
#include "app/sensitive/SensitiveFlows.h"
#include "app/sensitive/SensitiveSettings.h"
#include "app/sessions/AppController.h"
#include "app/sessions/SessionMade.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabView.h"
#include "mobile/terminal/TerminalSettingsPage.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

namespace sensitive {

HideSensitive &hideFor(app::AppController &controller)
{
    QObject &owner = controller.lifetime();
    if (auto *found = owner.findChild<HideSensitive *>(QStringLiteral("hide-sensitive"), Qt::FindDirectChildrenOnly))
        return *found;
    QPointer<app::AppController> self(&controller);
    auto *hide = new HideSensitive(
        controller.data(),
        [self](const vault::Host &host, const std::optional<QString> &password) {
            return self ? self->hops().knownSecretsFor(host, password) : std::vector<wire::KnownSecret>();
        },
        &owner);
    hide->setObjectName(QStringLiteral("hide-sensitive"));
    return *hide;
}

void joinHideSensitive()
{
    app::sessionMade() = [before = app::sessionMade()](app::SessionMadeIn in, terminal::TerminalSession &session,
                                                       const std::shared_ptr<vault::Host> &host) {
        if (before) before(in, session, host);
        if (auto *controller = dynamic_cast<app::AppController *>(&in.get<app::SessionTabs>()))
            hideFor(*controller).registerSession(session, host);
    };
    workspace::tabViewHooks().coveredValue = [](QWidget *context, app::TerminalPane &pane, int column, int row,
                                                QPoint global) {
        terminal::TerminalSession &session = pane.session();
        HideSensitive *hide = HideSensitive::forSession(session.id());
        const std::optional<bool> personal = session.renderer().coveredAt(column, row);
        if (!hide || !personal) return;
        showCoveredValue(context, *hide, session, global, column, *personal, row);
    };
    mobile::TerminalSettingsPage::hideSections() = [](QObject &lifetime, const QString &language,
                                                      std::function<void()> rebuild) -> std::vector<QWidget *> {
        auto *controller = dynamic_cast<app::AppController *>(&lifetime);
        if (!controller) return {};
        return hideSettingsSections(hideFor(*controller), language, std::move(rebuild));
    };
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
