// The phone terminal page: its routes over the phone shell (slide in, switch, pop, the split
// layout's hand-off), its palette, its layout by the session's state, the sign-in stage and the
// bars and cards around the terminal, over a real controller and local shells on the real core.
#include "app/kit/T.h"
#include "app/kit/Motion.h"
#include "app/recordings/service/RecordingService.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/SearchBar.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/HapticFeedback.h"
#include "mobile/terminal/KeyboardInset.h"
#include "mobile/terminal/PageBars.h"
#include "mobile/terminal/PageChrome.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/PageSearchBar.h"
#include "mobile/terminal/StageView.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "tablet/SplitPane.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/mobile/terminal/PageWorld.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using mobile::PhoneShell;
using mobile::term::PageChrome;
using mobile::term::TerminalPage;
using mobile::term::TerminalRoutes;
using testing_support::spinUntil;

using namespace pageworld;

TEST(PhoneTerminalChrome, FollowsTheThemeBackgroundByItsLuminance)
{
    struct Case {
        QColor background;
        bool dark;
        QRgb text, accent, danger;
    };
    for (const Case &c : {Case{QColor(0x10, 0x12, 0x16), true, 0xFFE3E8EC, 0xFFDCB57A, 0xFFE3928F},
                          Case{QColor(0x80, 0x80, 0x80), true, 0xFFE3E8EC, 0xFFDCB57A, 0xFFE3928F},
                          Case{QColor(0xF7, 0xF3, 0xEC), false, 0xFF2A2622, 0xFF7D551E, 0xFF963C40}}) {
        const PageChrome chrome(c.background);
        EXPECT_EQ(chrome.dark(), c.dark) << c.background.name().toStdString();
        EXPECT_EQ(chrome.text().rgba(), c.text);
        EXPECT_EQ(chrome.accent().rgba(), c.accent);
        EXPECT_EQ(chrome.danger().rgba(), c.danger);
        EXPECT_NEAR(chrome.muted().alphaF(), 0.62, 0.01);
        EXPECT_NEAR(chrome.hairline().alphaF(), 0.14, 0.01);
        EXPECT_NEAR(chrome.key().alphaF(), c.dark ? 0.16 : 0.09, 0.01);
        EXPECT_NEAR(chrome.keyDown().alphaF(), c.dark ? 0.32 : 0.2, 0.01);
        EXPECT_NEAR(chrome.glass().alphaF(), 0.78, 0.01);
        const mobile::DockColors dock = chrome.dockColors();
        EXPECT_EQ(dock.dark, c.dark);
        EXPECT_EQ(dock.accent, chrome.accent());
        EXPECT_EQ(dock.keyDown, chrome.keyDown());
        EXPECT_EQ(dock.warning, chrome.warning());
        EXPECT_EQ(dock.background, c.background);
    }
}

TEST(PhoneTerminalRoutes, OpeningSlidesInSwitchingReplacesAtOncePoppingLeavesNoActiveTab)
{
    PageWorld w;
    app::TerminalTab *first = w.openLocal();
    w.controller.showVault();
    w.routes->openTerminal(first);
    pageSettle();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    EXPECT_EQ(&page->tab(), first);
    EXPECT_EQ(w.controller.currentTab(), first);
    EXPECT_TRUE(w.routes->navigator().isVisible());
    EXPECT_GT(page->x(), 0) << "the page slides in";
    EXPECT_EQ(TerminalRoutes::inMs(false), 500);
    EXPECT_EQ(TerminalRoutes::inMs(true), 0);
    EXPECT_EQ(TerminalRoutes::outMs(), 500) << "an instant page still slides out";
    w.endSlides();
    EXPECT_EQ(page->x(), 0);
    ASSERT_TRUE(page->view());
    EXPECT_TRUE(spinUntil([&] { return page->view()->hasFocus(); })) << "a page opened from a list takes the keyboard";

    // Moving to another tab replaces the page at once and keeps the tab active.
    app::TerminalTab *second = w.openLocal();
    QPointer<TerminalPage> before(page);
    w.routes->switchTerminal(second);
    pageSettle();
    TerminalPage *replaced = w.shown();
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, page);
    EXPECT_EQ(replaced->x(), 0) << "no transition";
    EXPECT_FALSE(before) << "the page it replaced is gone";
    EXPECT_EQ(w.controller.currentTab(), second);
    EXPECT_EQ(w.routes->navigator().depth(), 2);

    // Going back pops the page: no tab is active, the shell shows its pages again.
    replaced->back();
    EXPECT_LT(w.controller.active(), 0);
    w.endSlides();
    pageSettle();
    EXPECT_EQ(w.shown(), nullptr);
    EXPECT_FALSE(w.routes->navigator().isVisible());
}

TEST(PhoneTerminalRoutes, ThePreviousTabIsTheOneShownBeforeAndSkipsClosedTabs)
{
    PageWorld w;
    app::TerminalTab *a = w.openLocal();
    app::TerminalTab *b = w.openLocal();
    app::TerminalTab *c = w.openLocal();
    for (app::TerminalTab *tab : {a, b, c}) {
        w.routes->switchTerminal(tab, false);
        pageSettle();
    }
    EXPECT_LE(w.routes->recent().size(), 2u);
    ASSERT_TRUE(w.shown());
    EXPECT_EQ(w.shown()->previous(), b);
    w.controller.closeTab(b);
    pageSettle();
    EXPECT_EQ(w.shown()->previous(), nullptr) << "a closed tab is skipped, and a is no longer recent";
}

TEST(PhoneTerminalRoutes, APageWhoseTabClosesElsewhereLeaves)
{
    PageWorld w;
    app::TerminalTab *a = w.openLocal();
    app::TerminalTab *b = w.openLocal();
    w.routes->switchTerminal(b, false);
    pageSettle();
    QPointer<TerminalPage> page(w.shown());
    ASSERT_TRUE(page);
    // The active tab (made active elsewhere) replaces the emptied page.
    w.controller.showTab(0);
    w.controller.closeTab(b);
    pageSettle();
    w.endSlides();
    EXPECT_FALSE(page);
    ASSERT_TRUE(w.shown());
    EXPECT_EQ(&w.shown()->tab(), a);

    // With nothing to show instead, the page pops.
    QPointer<TerminalPage> last(w.shown());
    w.controller.closeTab(a);
    pageSettle();
    EXPECT_TRUE(last && last->leaving());
    w.endSlides();
    pageSettle();
    EXPECT_FALSE(last);
    EXPECT_EQ(w.shown(), nullptr);
}

TEST(PhoneTerminalRoutes, TheSplitLayoutTakesThePageAndGivesItBack)
{
    PageWorld w({1000, 800});
    ASSERT_TRUE(w.shell->splitPane().on());
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    pageSettle();
    EXPECT_EQ(w.shown(), nullptr) << "in the split layout nothing is pushed";
    auto *embedded = w.shell->detail()->findChild<TerminalPage *>();
    ASSERT_TRUE(embedded);
    EXPECT_TRUE(embedded->embedded());

    // Narrow: the active tab's page comes back as an instant route that does not take focus.
    w.shell->setHandset(true);
    w.shell->resize(390, 844);
    pageSettle();
    pageSettle();
    ASSERT_FALSE(w.shell->splitPane().on());
    ASSERT_TRUE(w.shown());
    EXPECT_EQ(w.shown()->x(), 0);
    EXPECT_FALSE(w.shown()->embedded());
    EXPECT_EQ(w.controller.currentTab(), tab);

    // Wide again: the route is taken away without leaving the tab.
    w.shell->setHandset(false);
    w.shell->resize(1000, 800);
    pageSettle();
    pageSettle();
    ASSERT_TRUE(w.shell->splitPane().on());
    EXPECT_EQ(w.shown(), nullptr);
    EXPECT_EQ(w.controller.currentTab(), tab);
    EXPECT_TRUE(w.shell->detail()->findChild<TerminalPage *>());
}

TEST(PhoneTerminalPage, LaysOutTheConnectedShellWithTopBarDockAndScreenshots)
{
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        PageWorld w;
        terminal::TerminalTheme theme = w.controller.theme();
        theme.background = brightness == kit::Brightness::dark ? QColor(0x14, 0x16, 0x1a) : QColor(0xf6, 0xf2, 0xea);
        theme.foreground = brightness == kit::Brightness::dark ? QColor(0xe0, 0xe0, 0xe0) : QColor(0x20, 0x20, 0x20);
        w.controller.setTheme(theme);
        app::TerminalTab *tab = w.openLocal();
        w.routes->openTerminal(tab);
        w.endSlides();
        TerminalPage *page = w.shown();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->chrome().dark(), brightness == kit::Brightness::dark);
        tab->pane().session().write(QByteArrayLiteral("echo phone-page-ready\r"));
        ASSERT_TRUE(spinUntil(
            [&] { return pageScreenText(tab->pane().session()).contains(QStringLiteral("phone-page-ready")); }));
        pageSettle();
        ASSERT_TRUE(page->topBar());
        // No join filled the menu and the panel here: the bar offers neither.
        EXPECT_FALSE(page->topBar()->findChild<QWidget *>(QStringLiteral("session-menu")));
        EXPECT_FALSE(page->topBar()->findChild<QWidget *>(QStringLiteral("panel-open")));
        EXPECT_FALSE(page->topBar()->findChild<QWidget *>(QStringLiteral("environment-label"))) << "a local shell";
        EXPECT_EQ(page->topBar()->height(), 44);
        ASSERT_TRUE(page->dock());
        EXPECT_EQ(page->dock()->height(), 56);
        EXPECT_TRUE(page->dock()->findChild<QWidget *>(QStringLiteral("session-back")));
        EXPECT_FALSE(page->curtainShown());
        EXPECT_FALSE(page->closedBannerShown());
        EXPECT_FALSE(page->keyBarShown()) << "no keyboard up, none attached";
        // The terminal keeps its last lines clear of the bottom chrome.
        EXPECT_DOUBLE_EQ(page->view()->insets().bottom, page->bottomChrome() + 4);
        EXPECT_DOUBLE_EQ(page->view()->insets().left, 6);

        // Nor do their shortcuts open a page in their place.
        mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(page);
        ASSERT_TRUE(navigator);
        QWidget *top = navigator->top();
        page->openMenu();
        page->openPanel();
        pageSettle();
        EXPECT_EQ(navigator->top(), top);
        const QString name = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(w.shell->grab().save(pageShot(QStringLiteral("phone-terminal-page-%1.png").arg(name))));
    }
}

namespace {

// Pieces that name what they made and count what they were asked to open.
class CountedPieces final : public mobile::term::SessionPieces {
public:
    int menus = 0;
    QWidget *dock(TerminalPage &, const PageChrome &) override
    {
        auto *dock = new QLabel(QStringLiteral("dock"));
        dock->setObjectName(QStringLiteral("slot-dock"));
        return dock;
    }
    QWidget *paneStrip(TerminalPage &, const PageChrome &) override { return nullptr; }
    QWidget *closedBanner(TerminalPage &, const PageChrome &, app::TerminalPane &) override
    {
        auto *banner = new QLabel(QStringLiteral("closed"));
        banner->setObjectName(QStringLiteral("slot-banner"));
        return banner;
    }
    bool overviewOpen(TerminalPage &) override { return false; }
    bool writingHere(TerminalPage &) override { return false; }
    void handOverview(TerminalPage &, app::TerminalTab &) override { }
    void menu(TerminalPage &) override { ++menus; }
    void stripMenu(TerminalPage &) override { }
};

class CountedPanel final : public mobile::term::SidePanel {
public:
    int panels = 0;
    std::optional<int> section = 3;
    void open(TerminalPage &, std::optional<int> s) override
    {
        ++panels;
        section = s;
    }
    bool isOpen() override { return false; }
};

} // namespace

TEST(PhoneTerminalPage, ThePiecesBesideThePageAreUsed)
{
    PageWorld w;
    CountedPieces &pieces = mobile::term::sessionPieces().provide<CountedPieces>();
    CountedPanel &panel = mobile::term::sidePanel().provide<CountedPanel>();
    const int &panels = panel.panels;
    const int &menus = pieces.menus;
    const std::optional<int> &section = panel.section;
    std::vector<mobile::HapticKind> played;
    mobile::Haptic::setPlayer([&](mobile::HapticKind kind) { played.push_back(kind); });
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->dock()->objectName(), QStringLiteral("slot-dock"));
    auto *more = page->topBar()->findChild<mobile::term::IconButton *>(QStringLiteral("session-menu"));
    auto *side = page->topBar()->findChild<mobile::term::IconButton *>(QStringLiteral("panel-open"));
    ASSERT_TRUE(more && side);
    played.clear();
    QTest::mouseClick(side, Qt::LeftButton);
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(section, std::nullopt) << "the panel opens on the section the tab showed last";
    EXPECT_EQ(menus, 1);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), mobile::HapticKind::light);

    // A shell that exits cleanly: no curtain, the closed banner, and no error haptic.
    played.clear();
    tab->pane().session().write(QByteArrayLiteral("exit\r"));
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::closed; }, 15000));
    pageSettle();
    EXPECT_FALSE(page->curtainShown());
    EXPECT_TRUE(page->closedBannerShown());
    ASSERT_TRUE(page->closedBanner());
    EXPECT_EQ(page->closedBanner()->objectName(), QStringLiteral("slot-banner"));
    EXPECT_TRUE(page->closedBanner()->isVisible());
    EXPECT_TRUE(std::find(played.begin(), played.end(), mobile::HapticKind::error) == played.end());
    mobile::Haptic::setPlayer({});
}

TEST(PhoneTerminalPage, AServerWithoutLoginAsksInTheStageAndConnectsIntoTheSameTab)
{
    PageWorld w;
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("No login");
    host->address = QStringLiteral("127.0.0.1");
    host->ssh.port = 1;
    w.data.hosts.push_back(host);
    w.controller.connect(host);
    app::TerminalTab *tab = w.controller.tabs().back().get();
    ASSERT_EQ(tab->pane().session().stage(), QStringLiteral("Login needed"));
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->stageView());
    mobile::term::StageView *stage = page->stageView();
    EXPECT_TRUE(stage->isVisible());
    EXPECT_EQ(stage->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(stage->passwordField()->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(stage->findChild<QLabel *>(QStringLiteral("stage-address")));
    EXPECT_TRUE(spinUntil([&] { return stage->userField()->hasFocus(); })) << "the user field takes the focus";
    EXPECT_FALSE(page->keyBarShown());
    EXPECT_TRUE(stage->grab().save(pageShot(QStringLiteral("phone-stage-login.png"))));

    // An empty user brings the stage back, empty.
    QPointer<terminal::TerminalSession> waiting(&tab->pane().session());
    stage->connectNow();
    pageSettle();
    ASSERT_EQ(tab->panes.size(), 1u) << "the waiting pane is replaced in the same tab";
    EXPECT_NE(&tab->pane().session(), waiting.data());
    EXPECT_TRUE(!waiting || waiting->disposed());
    EXPECT_EQ(tab->pane().session().stage(), QStringLiteral("Login needed"));
    ASSERT_TRUE(page->stageView());
    EXPECT_TRUE(page->stageView()->userField()->text().isEmpty());

    // A user typed with spaces around it connects without them (and fails here: nothing listens).
    page->stageView()->userField()->setText(QStringLiteral("  alice  "));
    page->stageView()->passwordField()->setText(QStringLiteral("secret"));
    page->stageView()->connectNow();
    pageSettle();
    ASSERT_EQ(tab->panes.size(), 1u);
    EXPECT_NE(tab->pane().session().stage(), QStringLiteral("Login needed"));
    EXPECT_EQ(w.controller.tabs().size(), 1u);
    EXPECT_TRUE(spinUntil([&] { return !page->stageView(); }));
    EXPECT_TRUE(page->curtainShown());
}

TEST(PhoneTerminalBars, RecordingNoticeTextsAndTheNoticeCardsShares)
{
    PageWorld w;
    app::TerminalTab *tab = w.openLocal();
    terminal::TerminalSession &session = tab->pane().session();
    struct Case {
        bool failed, full, idle;
        const char *text;
    };
    for (const Case &c :
         {Case{false, true, true, "Recording stopped for inactivity."},
          Case{false, true, false, "Recording stopped: the storage limit was reached. Nothing was deleted."},
          Case{true, false, false, "Recording stopped: the file could not be written."}}) {
        session.setRecording(false, c.failed, c.full, c.idle);
        EXPECT_TRUE(mobile::term::RecordingNotice::wanted(session));
        EXPECT_EQ(mobile::term::RecordingNotice::textFor(session, QStringLiteral("en")), QString::fromUtf8(c.text));
    }
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    auto *close = page->findChild<QWidget *>(QStringLiteral("recording-notice-close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    pageSettle();
    EXPECT_FALSE(mobile::term::RecordingNotice::wanted(session));
    EXPECT_FALSE(session.recording()) << "Close does not start recording again";
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("recording-notice")));

    // A recording the real service started: the bar's Stop ends it through the service.
    auto &service = ::recordings::RecordingService::of(w.controller.lifetime());
    testing_support::awaitTask(service.prepare());
    ASSERT_TRUE(testing_support::awaitTask(service.start(&session, std::nullopt, {}, QStringLiteral("Local"))));
    pageSettle();
    auto *stop = page->findChild<QWidget *>(QStringLiteral("recording-stop"));
    ASSERT_TRUE(stop) << "the recording bar shows while the session records";
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !session.recording(); }));
    EXPECT_TRUE(service.live().empty()) << "the service itself stopped it";
    pageSettle();
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("recording-indicator")));

    const PageChrome chrome(QColor(0x14, 0x16, 0x1a));
    mobile::term::SessionNotice notice;
    notice.title = QStringLiteral("Keep this session running?");
    notice.key = QStringLiteral("keep-notice");
    int ran = 0;
    notice.actions = {{QStringLiteral("keep-yes"), QStringLiteral("Keep"), [&] { ++ran; }, true},
                      {QStringLiteral("keep-no"), QStringLiteral("Not now"), {}, false}};
    auto *card = new mobile::term::NoticeCard(notice, chrome);
    std::vector<double> reports;
    mobile::term::Measured measured(card, [&](double h) { reports.push_back(h); });
    const int height = measured.layoutAt(360);
    measured.layoutAt(360);
    measured.show();
    pageSettle();
    ASSERT_EQ(reports.size(), 1u) << "an unchanged height is reported once";
    EXPECT_EQ(reports.front(), double(height));
    QWidget *yes = card->findChild<QWidget *>(QStringLiteral("keep-yes"));
    QWidget *no = card->findChild<QWidget *>(QStringLiteral("keep-no"));
    ASSERT_TRUE(yes && no);
    EXPECT_NEAR(double(yes->width()) / no->width(), 1.5, 0.08) << "a primary action takes three parts to two";
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(measured.grab().save(pageShot(QStringLiteral("phone-notice-card-dark.png"))));
}

TEST(PhoneTerminalSearch, FindsThroughTheCoreSaysNoResultsAndClearsTheSearchHoweverItCloses)
{
    PageWorld w;
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    terminal::TerminalSession &session = tab->pane().session();
    session.write(QByteArrayLiteral("echo needle-$((20+3))\r"));
    ASSERT_TRUE(spinUntil([&] { return pageScreenText(session).contains(QStringLiteral("needle-23\n")); }));
    // The real core's search, with its clears counted.
    workspace::SearchCore &core = workspace::SearchCore::current();
    const workspace::SearchCore real = core;
    std::vector<uint64_t> cleared;
    core.clear = [&](uint64_t id) {
        cleared.push_back(id);
        real.clear(id);
    };

    tab->findOpen = true;
    w.controller.refresh();
    pageSettle();
    mobile::term::PageSearchBar *bar = page->searchBar();
    ASSERT_TRUE(bar && bar->isVisible());
    QTest::keyClicks(bar->field(), QStringLiteral("needle-23"));
    EXPECT_FALSE(bar->result()) << "typing does not search";
    QTest::mouseClick(bar->findChild<QWidget *>(QStringLiteral("term-search-previous")), Qt::LeftButton);
    ASSERT_TRUE(bar->result());
    EXPECT_TRUE(*bar->result()) << "the core finds the printed text";
    EXPECT_FALSE(bar->noResultsShown());
    EXPECT_TRUE(page->grab().save(pageShot(QStringLiteral("phone-search-dark.png"))));

    bar->field()->clear();
    QTest::keyClicks(bar->field(), QStringLiteral("absent-haystack-q"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    ASSERT_TRUE(bar->result());
    EXPECT_FALSE(*bar->result());
    EXPECT_TRUE(bar->noResultsShown()) << "No results";
    QTest::keyClicks(bar->field(), QStringLiteral("x"));
    EXPECT_FALSE(bar->noResultsShown()) << "an edit takes it away at once";

    // The flag cleared elsewhere (the hardware shortcut): the bar goes and the core's search too.
    tab->findOpen = false;
    w.controller.refresh();
    EXPECT_EQ(cleared, std::vector<uint64_t>{session.id()}) << "the marks do not stay on screen";
    pageSettle();
    EXPECT_FALSE(page->searchBar());

    // Done: clears, closes and gives the terminal the keyboard.
    cleared.clear();
    tab->findOpen = true;
    w.controller.refresh();
    pageSettle();
    bar = page->searchBar();
    ASSERT_TRUE(bar);
    QTest::keyClicks(bar->field(), QStringLiteral("needle"));
    bar->run(true);
    QTest::mouseClick(bar->findChild<QWidget *>(QStringLiteral("term-search-done")), Qt::LeftButton);
    pageSettle();
    EXPECT_FALSE(tab->findOpen);
    EXPECT_FALSE(cleared.empty());
    EXPECT_FALSE(page->searchBar());
    EXPECT_TRUE(spinUntil([&] { return page->view()->hasFocus(); }));
    core = real;
}

namespace {

// A stand-in of feedbackd on the test's private session bus, recording each feedback asked.
class FeedbackStandIn final : public QDBusVirtualObject {
public:
    std::vector<std::pair<QString, QString>> asked; // event, profile
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("TriggerFeedback")) return false;
        const QList<QVariant> args = message.arguments();
        if (args.size() == 4)
            asked.emplace_back(args[1].toString(),
                               qdbus_cast<QVariantMap>(args[2]).value(QStringLiteral("profile")).toString());
        connection.send(message.createReply(QVariant::fromValue(uint(asked.size()))));
        return true;
    }
};

} // namespace

TEST(PhoneHaptics, GoToFeedbackdQuietlyAndStaySilentWithoutIt)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    const mobile::Haptic::Player player = mobile::term::HapticFeedback::player(bus);
    player(mobile::HapticKind::light); // nobody serves it yet: nothing happens, nothing waits

    FeedbackStandIn standIn;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/sigxcpu/Feedback"), &standIn));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.sigxcpu.Feedback")));
    for (const mobile::HapticKind kind :
         {mobile::HapticKind::select, mobile::HapticKind::medium, mobile::HapticKind::error})
        player(kind);
    EXPECT_TRUE(spinUntil([&] { return standIn.asked.size() == 3; }));
    EXPECT_EQ(standIn.asked,
              (std::vector<std::pair<QString, QString>>{
                  {"button-pressed", "quiet"}, {"button-released", "quiet"}, {"dialog-error", "quiet"}}));
    bus.unregisterService(QStringLiteral("org.sigxcpu.Feedback"));
    bus.unregisterObject(QStringLiteral("/org/sigxcpu/Feedback"));
}

TEST(PhoneTerminalShortcuts, HardwareChordsSearchSizeTheFontAndTheSearchClosesClean)
{
    PageWorld w;
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page && page->view());
    const auto chord = [&](int key) {
        QTest::keyClick(page->view(), Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
        pageSettle();
    };
    const double size = w.controller.font().size;
    chord(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(w.controller.font().size, size + 1);
    chord(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(w.controller.font().size, size);

    workspace::SearchCore &core = workspace::SearchCore::current();
    const workspace::SearchCore real = core;
    int clears = 0;
    core.clear = [&](uint64_t id) {
        ++clears;
        real.clear(id);
    };
    chord(Qt::Key_F);
    EXPECT_TRUE(tab->findOpen);
    ASSERT_TRUE(page->searchBar());
    QTest::keyClicks(page->searchBar()->field(), QStringLiteral("x"));
    page->searchBar()->run(true);
    page->view()->setFocus();
    chord(Qt::Key_F);
    EXPECT_FALSE(tab->findOpen);
    EXPECT_EQ(clears, 1) << "closing with the shortcut clears the core's search";
    EXPECT_FALSE(page->searchBar());
    core = real;
}
