#include "app/connections/connect/JoinConnect.h"

#include "app/channels/MethodChannel.h"
#include "app/connections/connect/ConnectScreen.h"
#include "app/connections/connect/ProtocolPrompts.h"
#include "app/connections/connect/ServerBanner.h"
#include "app/connections/connect/SshLinkDialog.h"
#include "app/connections/views/ConnectCurtain.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sharing/GuestViews.h"
#include "app/sharing/JoinSharing.h"
#include "app/sharing/ShareLinks.h"
#include "app/shell/WindowManager.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/workspace/TabView.h"

#include <QApplication>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace connections {

namespace {

// A pane's curtain with the connect screen under it, and the server's message before login.
class ConnectViews final : public workspace::PaneConnectViews {
public:
    workspace::PaneCurtain *curtain(workspace::TabViewServices services, app::TerminalTab &tab,
                                    app::TerminalPane &pane) override
    {
        const app::Guarded<app::SessionTabs> alive(services.get<app::SessionTabs>());
        const ConnectServices screen = services;
        app::TerminalTab *t = &tab;
        app::TerminalPane *p = &pane;
        return new ConnectCurtain(pane.session(), pane.host() != nullptr, [alive, screen, t, p]() -> QWidget * {
            return alive ? new ConnectScreen(screen, *t, *p) : nullptr;
        });
    }
    QWidget *serverBanner(workspace::TabViewServices services, app::TerminalTab &, app::TerminalPane &pane) override
    {
        return new ServerBannerBar(pane.session(), pane.host(), services.get<app::SessionTabs>().language());
    }
};

} // namespace

void joinConnectScreens() { workspace::paneConnectViews().provide<ConnectViews>(); }

namespace {

std::function<QWidget *()> frontWindow(QWidget *mainWindow)
{
    QPointer<QWidget> main(mainWindow);
    return [main]() -> QWidget * {
        // The window in front: the detached window the window manager names, else the main one.
        if (shell::WindowManager *windows = shell::WindowManager::current()) {
            if (QWidget *front = windows->contextInFront(); front && front->isVisible()) return front;
            return main && main->isVisible() ? main.data() : nullptr;
        }
        QWidget *active = QApplication::activeWindow();
        if (active && active->isVisible() && !active->isModal()) return active;
        return main && main->isVisible() ? main.data() : nullptr;
    };
}

} // namespace

void joinConnectPrompts(app::AppController &controller, QWidget *mainWindow, bool phone)
{
    QPointer<app::AppController> c(&controller);
    controller.setAsker(std::make_shared<PromptAsker>(
        frontWindow(mainWindow), [c] { return c ? c->language() : QStringLiteral("en"); }, phone));
}

namespace {

// Join links that are waiting for the unlock or showing their dialog: an equal link sent again
// joins the one already there instead of opening a second dialog.
QSet<QString> &waitingJoins()
{
    static QSet<QString> links;
    return links;
}

QCoro::Task<bool> waitUntilUnlocked(QPointer<app::AppController> controller)
{
    QPointer<app::AppLock> lock(app::AppLock::current());
    while (controller && !controller->ending() && lock && lock->locked()) {
        app::AppLock *watched = lock.data();
        const std::chrono::seconds wait(60);
        co_await qCoro(watched, &app::AppLock::changed, wait);
    }
    // One turn of the loop, so that the unlocked screens are built.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return controller && !controller->ending();
}

QCoro::Task<void> openJoinLink(QPointer<app::AppController> controller, std::function<QWidget *()> window, QString link)
{
    if (waitingJoins().contains(link)) co_return;
    waitingJoins().insert(link);
    struct Release {
        QString link;
        ~Release() { waitingJoins().remove(link); }
    } release{link};
    const bool unlocked = co_await waitUntilUnlocked(controller);
    QWidget *context = window();
    if (!unlocked || !controller || !context) co_return;
    const std::optional<QString> given = link;
    const std::optional<QString> name = sharing::accountGuestName(*controller);
    const QString server = sharing::shareServer(*controller);
    const terminal::TerminalTheme theme = controller->theme();
    const terminal::TerminalFont font = controller->font();
    co_await sharing::showJoinDialog(context, given, name, server, theme, font);
}

} // namespace

QCoro::Task<void> routeLink(QPointer<app::AppController> controller, std::function<QWidget *()> window, QString link)
{
    const sharing::LinkRoute route = sharing::routeOf(link);
    QWidget *context = window();
    if (route == sharing::LinkRoute::none || !context || !controller) co_return;
    if (route == sharing::LinkRoute::ssh) {
        co_await openSshLink(context, *controller, link);
    } else if (route == sharing::LinkRoute::account) {
        shell::openSettings(context, *controller, shell::SettingsTab::account);
    } else {
        const QString trimmed = link.trimmed();
        co_await openJoinLink(controller, window, trimmed);
    }
}

void listenForSshLinks(channels::BinaryMessenger *messenger, app::AppController &controller, QWidget *mainWindow)
{
    if (!messenger) return;
    QPointer<app::AppController> c(&controller);
    const auto window = frontWindow(mainWindow);
    channels::MethodChannel(messenger, QStringLiteral("quorvane/links"))
        .setMethodCallHandler([c, window](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method != QLatin1String("link")) return result.notImplemented();
            if (!c || c->ending() || !window()) return result.success(false);
            routeLink(c, window, call.arguments.toString());
            result.success(true);
        });
    // Links that arrived before the app was ready, once the first frame is drawn, one after the
    // other.
    QPointer<channels::BinaryMessenger> held(messenger);
    QTimer::singleShot(0, &controller, [held, c, window]() -> void {
        [](QPointer<channels::BinaryMessenger> messenger, QPointer<app::AppController> controller,
           std::function<QWidget *()> front) -> QCoro::Task<void> {
            if (!messenger) co_return;
            const channels::MethodChannel channel(messenger, QStringLiteral("quorvane/links"));
            QVariant kept;
            try {
                const QString method = QStringLiteral("takeLinks");
                kept = co_await channel.invokeMethod(method);
            } catch (const std::exception &) {
                // A host without the method keeps no links.
                co_return;
            }
            const QStringList links = kept.toStringList();
            for (const QString &link : links) {
                if (!controller) co_return;
                co_await routeLink(controller, front, link);
            }
        }(held, c, window);
    });
}

} // namespace connections
