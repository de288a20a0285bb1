// Joins terminal sharing to the app: the tab menu's and the Session menu's share entries, the
// join entries of the menu bar, the palette and the new-tab page, the strip, pointers and tab
// mark of shared panes, the question before a watched pane closes, and the ends that the app
// lock and quitting bring.
#include "app/sharing/JoinSharing.h"

#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/TerminalLook.h"
#include "app/sharing/GuestViews.h"
#include "app/sharing/ShareDialogs.h"
#include "app/sharing/ShareViews.h"
#include "app/sharing/service/ShareState.h"
#include "app/sharing/service/ShareText.h"
#include "app/sharing/views/ShareQuestions.h"
#include "app/shell/Commands.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabView.h"
#include "data/sharing/ShareHost.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/Ws.h"
#include "mobile/sharing/PhoneShare.h"
#include "mobile/sharing/PhoneSharing.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QPointer>

namespace sharing {
namespace {

QString localPart(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at >= 0 ? email.left(at) : email;
}

} // namespace

QString shareHostName(const app::OpenVault &vault)
{
    const auto &status = vault.sync().accountStatus();
    return status ? localPart(QString::fromStdString(status->email)) : QString();
}

std::optional<QString> accountGuestName(const app::OpenVault &vault)
{
    if (!vault.sync().linked()) return std::nullopt;
    const QString name = shareHostName(vault).trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QString shareServer(const app::OpenVault &vault) { return vault.sync().serverUrl().value_or(QString()); }

namespace {

// Questions open in the detached window in front, else in the main window.
std::function<QWidget *()> frontOf(QWidget *context)
{
    QPointer<QWidget> main(context ? context->window() : nullptr);
    return [main]() -> QWidget * {
        if (auto *windows = shell::WindowManager::current())
            if (auto *front = windows->inFront())
                if (QWidget *where = front->context()) return where;
        return main.data();
    };
}

std::vector<terminal::TerminalSession *> sessionsOf(const app::TerminalTab &tab)
{
    std::vector<terminal::TerminalSession *> out;
    for (const auto &pane : tab.panes) out.push_back(&pane->session());
    return out;
}

std::vector<terminal::TerminalSession *> sessionsOf(const std::vector<app::TerminalTab *> &tabs)
{
    std::vector<terminal::TerminalSession *> out;
    for (const app::TerminalTab *tab : tabs)
        if (tab)
            for (const auto &pane : tab->panes) out.push_back(&pane->session());
    return out;
}

QCoro::Task<void> joinOrShare(QWidget *context, app::OpenVault *vault, std::shared_ptr<app::TerminalPane> pane)
{
    if (!pane) co_return;
    terminal::TerminalSession *session = &pane->session();
    if (auto running = ShareHost::of(session); running && running->live()) {
        co_await running->stop();
        co_return;
    }
    const QString name = vault ? shareHostName(*vault) : QString();
    const bool linked = vault && vault->sync().linked();
    const bool hasHost = pane->host() != nullptr;
    auto front = frontOf(context);
    co_await shareSession(context, session, name, hasHost, linked, front);
}

QCoro::Task<bool> askAboutWatchedPanes(QWidget *context, app::SessionTabs &, std::vector<app::TerminalTab *> tabs)
{
    const auto sessions = sessionsOf(tabs);
    const bool goOn = co_await mayCloseShared(context, sessions);
    co_return goOn;
}

void openJoin(QWidget *context, app::OpenVault &vault, std::optional<QString> link)
{
    terminal::TerminalTheme theme = terminal::TerminalTheme::defaultTheme();
    terminal::TerminalFont font;
    if (auto *look = dynamic_cast<app::TerminalLook *>(&vault)) {
        theme = look->theme();
        font = look->font();
    }
    showJoinDialog(context, std::move(link), accountGuestName(vault), shareServer(vault), theme, font);
}

// Ends every share when the app locks, and when it quits.
class ShareEnds final : public QObject {
public:
    explicit ShareEnds(QObject *parent) : QObject(parent)
    {
        if (auto *lock = app::AppLock::current()) {
            _lock = lock;
            connect(lock, &app::AppLock::changed, this, [this] {
                if (_lock && _lock->locked()) ShareHost::stopAll(QStringLiteral("host_locked"));
            });
        }
        connect(qApp, &QCoreApplication::aboutToQuit, this, [] { ShareHost::stopAll(); });
    }

private:
    QPointer<app::AppLock> _lock;
};

// The phone's share sheet, strip, row mark and join.
class PhoneSharing final : public mobile::sharing::PhoneSharing {
public:
    void share(QWidget *page, app::OpenVault &vault, terminal::TerminalSession &session, bool hasHost) override
    {
        QPointer<QWidget> main(page ? page->window() : nullptr);
        mobile::sharing::mobileShareSession(page, &session, shareHostName(vault), hasHost, vault.sync().linked(),
                                            [main]() -> QWidget * { return main.data(); });
    }
    QWidget *bar(terminal::TerminalSession &session, QColor text, QColor accent, QWidget *parent) override
    {
        return new mobile::sharing::MobileShareBar(&session, text, accent, shareLanguage(), parent);
    }
    QWidget *mark(std::function<std::vector<terminal::TerminalSession *>()> sessions, QWidget *parent) override
    {
        auto *mark = new ShareTabMark(std::move(sessions), shareLanguage(), 13, 7, parent);
        // The phone's rows draw it in the phone's own colours, of the brightness their shell shows.
        mark->setColours([](const QWidget *w) { return mobile::Ws::shared.resolve(w); },
                         [](const QWidget *w) { return mobile::Ws::field.resolve(w); });
        return mark;
    }
    void join(QWidget *context, app::Uses<app::OpenVault, app::TerminalLook> services) override
    {
        app::OpenVault &vault = services;
        app::TerminalLook &look = services;
        mobile::sharing::showMobileJoin(context, accountGuestName(vault), shareServer(vault), look.theme(),
                                        look.font());
    }
};

// Over the terminal of a pane in either shell: the guests' pointers, and the host's reported.
class GuestPointers final : public app::SharedPaneOverlay {
public:
    QWidget *make(app::TerminalPane &pane, terminal::TerminalView &view) override
    {
        return new HostSharedTerminal(&pane.session(), &view);
    }
};

// The tab menu's lines of a shared focused pane: who is in, "Stop sharing" and "Copy link".
class ShareLines final : public workspace::TabMenuSharing {
public:
    workspace::DeskEntries shareLines(QWidget *context, app::SessionTabs &tabs, app::TerminalTab &tab) override
    {
        workspace::DeskEntries entries;
        if (tab.panes.empty()) return entries;
        auto host = ShareHost::of(&tab.pane().session());
        if (!host || !host->live()) return entries;
        const ShareText t(tabs.language());
        QStringList guests;
        int n = 0;
        for (const auto &g : host->inside()) {
            if (!g.online) continue;
            ++n;
            if (guests.size() < 4) guests << QString::fromStdString(g.name);
        }
        QPointer<QWidget> where(context);
        std::weak_ptr<ShareHost> weak = host;
        entries.push_back(workspace::DeskMenuShareStatus{t.sharedWith(n), guests,
                                                         [where, weak] {
                                                             if (auto h = weak.lock(); h && where)
                                                                 showShareDialog(where, h);
                                                         },
                                                         QStringLiteral("tab-menu-share-status")});
        entries.push_back(workspace::DeskMenuItem{t.t(QStringLiteral("stopSharing")),
                                                  [weak] {
                                                      if (auto h = weak.lock()) h->stop();
                                                  },
                                                  std::nullopt,
                                                  {},
                                                  false,
                                                  true,
                                                  true,
                                                  QStringLiteral("tab-menu-stop-sharing")});
        entries.push_back(workspace::DeskMenuItem{t.t(QStringLiteral("copyLink")),
                                                  [weak] {
                                                      if (auto h = weak.lock()) copyShareLink(h);
                                                  },
                                                  std::nullopt,
                                                  {},
                                                  false,
                                                  true,
                                                  false,
                                                  QStringLiteral("tab-menu-copy-share-link")});
        return entries;
    }
};

// The new-tab page's joining of a shared session, by a typed link or code.
class JoinFromNewTab final : public workspace::NewTabJoin {
public:
    void join(QWidget *context, workspace::NewTabServices services, const std::optional<QString> &link) override
    {
        openJoin(context, services.get<app::OpenVault>(), link ? std::optional<QString>(link->trimmed()) : link);
    }
};

// The tab strips' mark of a tab with a shared session.
class SharedTabMark final : public workspace::TabShareMark {
public:
    QWidget *mark(app::SessionTabs &tabs, std::weak_ptr<app::TerminalTab> tab, QWidget *parent) override
    {
        return new ShareTabMark(
            [tab] {
                const auto held = tab.lock();
                return held ? sessionsOf(*held) : std::vector<terminal::TerminalSession *>{};
            },
            tabs.language(), 12, 6, parent);
    }
};

// The strip over a shared pane's terminal in the desktop tab view.
class ShareStrip final : public workspace::PaneShareBar {
public:
    QWidget *bar(workspace::TabViewServices services, app::TerminalTab &, app::TerminalPane &pane) override
    {
        return new ShareBar(&pane.session(), services.get<app::SessionTabs>().language(), {});
    }
};

} // namespace

void joinSharing()
{
    workspace::tabMenuSharing().provide<ShareLines>();
    shell::CommandEntry share = shell::command(shell::CommandId::share);
    share.enabled = [](const shell::CommandState &s) { return s.tab != nullptr && s.panes > 0; };
    share.label = [](const shell::CommandState &s) {
        const ShareText t(s.language);
        const bool shared = s.tab && !s.tab->panes.empty() && isShared(&s.tab->pane().session());
        return t.t(shared ? QStringLiteral("stopSharing") : QStringLiteral("shareSession"));
    };
    share.run = [](shell::CommandScope &s) {
        if (!s.state.tab || s.state.tab->panes.empty()) return;
        joinOrShare(s.where, &s.vault(), s.state.tab->pane().shared_from_this());
    };
    shell::addCommand(share);
    shell::addCommand({.id = shell::CommandId::joinShared,
                       .textKey = "joinShared",
                       .hintKey = "pasteLink",
                       .icon = kit::QvGlyph::share,
                       .places = shell::inMenu | shell::inPalette,
                       .run = [](shell::CommandScope &s) { openJoin(s.where, s.vault(), std::nullopt); }});
    workspace::newTabJoin().provide<JoinFromNewTab>();
    workspace::paneShareBar().provide<ShareStrip>();
    app::sharedPaneOverlay().provide<GuestPointers>();
    workspace::tabShareMark().provide<SharedTabMark>();
    static const bool asksAboutWatched = [] {
        auto &questions = workspace::closeQuestions();
        questions.insert(questions.begin(), &askAboutWatchedPanes);
        return true;
    }();
    (void)asksAboutWatched;
    mobile::sharing::phoneSharing().provide<PhoneSharing>();
    // The phone shares sessions too: its shares end with the lock as the desktop's do.
    shell::addShellPart(
        [](app::HostContext, app::AppController &controller) -> QObject * { return new ShareEnds(&controller); });
}

bool isShared(const terminal::TerminalSession *session)
{
    const auto host = ShareHost::of(session);
    return host && host->live();
}

} // namespace sharing
