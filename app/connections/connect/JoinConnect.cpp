#include "app/connections/connect/JoinConnect.h"

#include "app/channels/MethodChannel.h"
#include "app/connections/connect/ConnectCurtain.h"
#include "app/connections/connect/ConnectScreen.h"
#include "app/connections/connect/ProtocolPrompts.h"
#include "app/connections/connect/ServerBanner.h"
#include "app/connections/connect/SshLinkDialog.h"
#include "app/sessions/AppController.h"
#include "app/workspace/TabView.h"

#include <QApplication>

namespace connections {

void joinConnectScreens()
{
    workspace::tabViewHooks().connectCurtain = [](workspace::TabViewServices services, app::TerminalTab &tab,
                                                  app::TerminalPane &pane) -> workspace::PaneCurtain * {
        const app::Guarded<app::SessionTabs> alive(services.get<app::SessionTabs>());
        const ConnectServices screen = services;
        app::TerminalTab *t = &tab;
        app::TerminalPane *p = &pane;
        return new ConnectCurtain(pane.session(), pane.host() != nullptr, [alive, screen, t, p]() -> QWidget * {
            return alive ? new ConnectScreen(screen, *t, *p) : nullptr;
        });
    };
    workspace::tabViewHooks().serverBanner = [](workspace::TabViewServices services, app::TerminalTab &,
                                                app::TerminalPane &pane) -> QWidget * {
        return new ServerBannerBar(pane.session(), pane.host(), services.get<app::SessionTabs>().language());
    };
}

namespace {

std::function<QWidget *()> frontWindow(QWidget *mainWindow)
{
    QPointer<QWidget> main(mainWindow);
    return [main]() -> QWidget * {
        QWidget *active = QApplication::activeWindow();
        if (active && active->isVisible() && !active->isModal()) return active;
        return main && main->isVisible() ? main.data() : nullptr;
    };
}

} // namespace

void joinConnectPrompts(app::AppController &controller, QWidget *mainWindow)
{
    QPointer<app::AppController> c(&controller);
    controller.setAsker(std::make_shared<PromptAsker>(frontWindow(mainWindow),
                                                      [c] { return c ? c->language() : QStringLiteral("en"); }));
}

void listenForSshLinks(channels::BinaryMessenger *messenger, app::AppController &controller, QWidget *mainWindow)
{
    if (!messenger) return;
    QPointer<app::AppController> c(&controller);
    const auto window = frontWindow(mainWindow);
    channels::MethodChannel(messenger, QStringLiteral("quorvane/links"))
        .setMethodCallHandler([c, window](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method != QLatin1String("link")) return result.notImplemented();
            const QString link = call.arguments.toString();
            const QString lower = link.trimmed().toLower();
            const bool ours = lower.startsWith(QLatin1String("ssh:")) ||
                lower.startsWith(QLatin1String("quorvane://connect"));
            QWidget *context = window();
            if (!ours || !c || !context) return result.success(false);
            openSshLink(context, *c, link);
            result.success(true);
        });
}

} // namespace connections
