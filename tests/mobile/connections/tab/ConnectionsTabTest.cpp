// The phone Connections tab and the connection detail page over a real application controller,
// the real core's sealed connection history and a throw-away sshd: what is open stands under
// Active with its state and moves to today's group once closed; a quick entry reconnects with its
// user and port and leaves the vault's logins as they were; "Save as server" writes one host and
// one login; a history that cannot be read leaves the empty view; the day labels.
#include "mobile/connections/tab/ConnectionsTab.h"
#include "app/agents/service/AgentsHub.h"
#include "app/agents/views/AgentView.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sharing/JoinSharing.h"
#include "app/sharing/ShareViews.h"
#include "core_api/Zelvik.h"
#include "core_api/wire/records/ConnectionHistoryRecords.h"
#include "data/sharing/ShareHost.h"
#include "data/vault/AppData.h"
#include "mobile/agents/AgentsMobile.h"
#include "mobile/connections/tab/ConnectionDetailPage.h"
#include "mobile/connections/tab/ConnectionRows.h"
#include "mobile/connections/tab/ConnectionsText.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/JoinPhoneTerminal.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/TerminalPage.h"
#include "tablet/SplitPane.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ShellPrompt.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <chrono>

namespace conntab_test {

using appdata::ConnectionEntry;
using appdata::ConnectionKind;
using appdata::ConnectionOutcome;
using mobile::conntab::ConnectionDetailPage;
using mobile::conntab::ConnectionsTab;
using testing_support::awaitTask;
using testing_support::spinUntil;

QString shot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Trusts the server's key; answers every sign-in prompt with the password.
class PasswordAsker final : public app::ConnectAsker {
public:
    explicit PasswordAsker(QString password) : _password(std::move(password)) { }
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion question) override
    {
        QStringList answers;
        for (size_t i = 0; i < question.prompts.size(); ++i) answers << _password;
        co_return answers;
    }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return true; }
    QCoro::Task<bool> askTelnet(QString) override { co_return true; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }

private:
    QString _password;
};

ConnectionEntry entryOf(const QString &id, const QString &key, ConnectionKind kind, const QDateTime &started,
                        ConnectionOutcome outcome, std::optional<qint64> durationMs = std::nullopt,
                        bool recorded = false)
{
    ConnectionEntry entry;
    entry.id = id;
    entry.hostKey = key;
    entry.label = key;
    entry.kind = kind;
    entry.startedAt = started;
    entry.durationMs = durationMs;
    entry.outcome = outcome;
    entry.recorded = recorded;
    return entry;
}

// A phone shell with the Connections tab and the terminal pages the app gives it, over a real
// controller whose connection history is the core's sealed store in a folder of the test.
struct TabWorld {
    QTemporaryDir dir;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<mobile::PhoneShell> shell;
    int wentToVaults = 0;

    explicit TabWorld(const std::vector<ConnectionEntry> &seed = {}, std::function<void(const QString &)> before = {},
                      QSize size = {390, 844})
    {
        qputenv("QUORVANE_APP_SUPPORT", dir.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        if (before) before(dir.path());
        if (!seed.empty()) {
            const auto store = appdata::ConnectionStore::core();
            awaitTask(store->open());
            for (const auto &entry : seed) awaitTask(store->put(appdata::ConnectionHistory::recordOf(entry)));
        }
        kit::Motion::setReduced(true);
        controller = std::make_unique<app::AppController>(data);
        mobile::term::joinPhoneTerminal();
        mobile::PhoneShell::Pages pages;
        mobile::term::giveTerminalPages(pages, *controller);
        pages.connections = [this](mobile::PhoneShell &) -> QWidget * {
            return mobile::conntab::connectionsTabFor(*controller, [this] { ++wentToVaults; });
        };
        shell = std::make_unique<mobile::PhoneShell>(*controller, std::move(pages));
        mobile::term::attachRoutes(*shell, *controller);
        shell->setHandset(size.width() < 600);
        shell->resize(size);
        shell->show();
        shell->goTab(mobile::PhoneShell::connectionsTab);
        settle();
        try {
            awaitTask(controller->connectionHistory().prepare());
        } catch (const std::exception &) {
            // A store that cannot be read: the tab says so itself.
        }
        settle();
    }
    ~TabWorld()
    {
        shell.reset();
        const auto tabs = controller->tabs();
        for (const auto &tab : tabs) controller->closeTab(tab.get());
        settle();
        awaitTask(controller->connectionHistory().flushed());
        controller.reset();
        settle();
        kit::Motion::setReduced(false);
        qunsetenv("QUORVANE_APP_SUPPORT");
    }
    ConnectionsTab *tab() const { return shell->findChild<ConnectionsTab *>(); }
    QWidget *find(const QString &key) const
    {
        for (auto *w : shell->findChildren<QWidget *>(key))
            if (w->isVisibleTo(shell.get())) return w;
        return nullptr;
    }
    // Rebuilds now and finds the key.
    QWidget *fresh(const QString &key) const
    {
        settle();
        tab()->rebuildNow();
        settle();
        return find(key);
    }
    // Rebuilds until the key shows (the terminal route leaves the tab one turn later).
    QWidget *waitFor(const QString &key) const
    {
        QWidget *found = nullptr;
        spinUntil([&] { return (found = fresh(key)) != nullptr; }, 5000);
        return found;
    }
    QString textOf(const QString &key) const
    {
        QWidget *w = find(key);
        if (auto *block = qobject_cast<mobile::TextBlock *>(w)) return block->text();
        return w ? w->accessibleName() : QString();
    }
    void click(QWidget *w) const
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    mobile::ActionSheet *sheet() const
    {
        for (auto *s : shell->findChildren<mobile::ActionSheet *>())
            if (s->isVisibleTo(shell.get())) return s;
        return nullptr;
    }
    void choose(const QString &key) const
    {
        ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }, 5000)) << key.toStdString();
        for (auto *row : sheet()->rows())
            if (row->action().key == key) return click(row);
        FAIL() << key.toStdString();
    }
    mobile::PhoneNavigator *navigator() const { return shell->navigator(mobile::PhoneShell::connectionsTab); }
    void screenshots(const QString &name) const
    {
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            kit::buildTheme();
            mobile::Ws::setBrightness(shell.get(), brightness);
            shell->update();
            settle();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                       : QStringLiteral("-light.png");
            EXPECT_TRUE(shell->grab().save(shot(name + suffix)));
        }
    }
};

QString dayKey(const QDate &day)
{
    return QStringLiteral("connections-day-") + QDateTime(day, QTime(0, 0)).toString(Qt::ISODateWithMs);
}

TEST(ConnectionsTabDays, LabelsTodayYesterdayWeekdaysAndOtherYears)
{
    using mobile::conntab::dayLabel;
    struct Case {
        const char *language;
        QDate day;
        QDateTime now;
        const char *label;
    };
    const QDateTime now(QDate(2026, 12, 20), QTime(9, 30));
    const QDateTime firstMarch(QDate(2027, 3, 1), QTime(0, 10));
    const QDateTime newYear(QDate(2027, 1, 1), QTime(8, 0));
    const Case cases[] = {
        {"en", QDate(2026, 12, 20), now, "Today"},
        {"en", QDate(2026, 12, 19), now, "Yesterday"},
        {"en", QDate(2026, 12, 17), now, "Thursday, December 17"},
        {"en", QDate(2025, 12, 18), now, "Thursday, December 18, 2025"},
        // The day before rolls back across the month's and the year's end.
        {"en", QDate(2027, 2, 28), firstMarch, "Yesterday"},
        {"en", QDate(2026, 12, 31), newYear, "Yesterday"},
        {"fr", QDate(2026, 12, 17), now, "Jeudi 17 décembre"},
        {"es", QDate(2026, 12, 17), now, "Jueves, 17 de diciembre"},
        {"it", QDate(2026, 12, 20), now, "Oggi"},
        {"it", QDate(2025, 12, 18), now, "Giovedì 18 dicembre 2025"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dayLabel(QString::fromLatin1(c.language), c.day, c.now), QString::fromUtf8(c.label))
            << c.language << " " << c.day.toString(Qt::ISODate).toStdString();
}

TEST(ConnectionsTabDays, GroupsConsecutiveEntriesOfOneLocalDay)
{
    const QDateTime today = QDateTime::currentDateTime();
    const auto a = entryOf("a", "x:22", ConnectionKind::ssh, today, ConnectionOutcome::success);
    const auto b = entryOf("b", "x:22", ConnectionKind::ssh, today.addSecs(-1), ConnectionOutcome::success);
    const auto c = entryOf("c", "x:22", ConnectionKind::ssh, today.addDays(-2), ConnectionOutcome::success);
    const auto d = entryOf("d", "x:22", ConnectionKind::ssh, today.addSecs(-2), ConnectionOutcome::success);
    const auto days = mobile::conntab::byDay({a, b, c, d});
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].second.size(), 2u);
    EXPECT_EQ(days[1].first, today.date().addDays(-2));
    EXPECT_EQ(days[2].second.front().id, QStringLiteral("d"));
}

TEST(ConnectionsTab, EmptyViewLeadsToVaults)
{
    TabWorld w;
    ASSERT_TRUE(w.fresh(QStringLiteral("connections-empty")));
    EXPECT_FALSE(w.find(QStringLiteral("connections-active")));
    w.click(w.find(QStringLiteral("connections-go-vaults")));
    EXPECT_EQ(w.wentToVaults, 1);
}

TEST(ConnectionsTab, AHistoryThatCannotBeReadLeavesTheEmptyView)
{
    static QStringList debugLines;
    debugLines.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { debugLines << text; });
    {
        // The store's folder is a plain file: the core cannot open it.
        TabWorld w({}, [](const QString &folder) {
            QFile file(folder + QStringLiteral("/history"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a store");
        });
        qInstallMessageHandler(previous);
        EXPECT_GE(debugLines.filter(QStringLiteral("Recent connections not read")).size(), 1)
            << debugLines.join(u'\n').toStdString();
        EXPECT_TRUE(w.fresh(QStringLiteral("connections-empty")));
    }
    qInstallMessageHandler(previous);
}

TEST(ConnectionsTab, RecentEntriesStandByDayWithTheirLinesAndDetails)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const QDateTime at(today.addDays(-3), QTime(14, 3));
    const std::vector<ConnectionEntry> seed{
        entryOf("q1", "ana@[::1]:2222", ConnectionKind::ssh, now.addSecs(-30), ConnectionOutcome::success, 65000),
        entryOf("f1", "ana@db.example:22", ConnectionKind::ssh, now.addSecs(-40), ConnectionOutcome::authFailed, 3000),
        entryOf("c1", "web.example:22", ConnectionKind::ssh, QDateTime(today.addDays(-1), QTime(10, 0)),
                ConnectionOutcome::cancelled),
        entryOf("m1", "ops@mosh.example:22", ConnectionKind::mosh, at, ConnectionOutcome::success, 300000, true),
        entryOf("t1", "bob@telnet.example:23", ConnectionKind::telnet, at.addSecs(-60), ConnectionOutcome::success,
                1000),
        entryOf("o1", "gone-host-id", ConnectionKind::ssh, QDateTime(today.addYears(-1), QTime(9, 0)),
                ConnectionOutcome::success, 1000),
    };
    TabWorld w(seed);
    ASSERT_TRUE(w.fresh(dayKey(today))) << "today's group";
    EXPECT_TRUE(w.find(dayKey(today.addDays(-1))));
    EXPECT_TRUE(w.find(dayKey(today.addDays(-3))));
    EXPECT_TRUE(w.find(dayKey(today.addYears(-1))));
    EXPECT_FALSE(w.find(QStringLiteral("connections-empty")));
    EXPECT_FALSE(w.find(QStringLiteral("connections-active")));
    // One Clear, on the first day.
    EXPECT_EQ(w.shell->findChildren<QWidget *>(QStringLiteral("connections-clear")).size(), 1);

    EXPECT_EQ(w.textOf(QStringLiteral("recent-line-f1")), QStringLiteral("Failed, wrong password or key"));
    EXPECT_EQ(w.textOf(QStringLiteral("recent-line-c1")), QStringLiteral("SSH, 10:00, Cancelled"));
    EXPECT_EQ(w.textOf(QStringLiteral("recent-line-m1")), QStringLiteral("Mosh, 14:03, 5 min, recorded"));
    EXPECT_TRUE(w.find(QStringLiteral("recent-recorded-m1")));
    EXPECT_EQ(w.textOf(QStringLiteral("recent-connect-q1")), QStringLiteral("Connect"));
    // A saved host that is gone: no connect button.
    EXPECT_FALSE(w.find(QStringLiteral("recent-connect-o1")));
    w.screenshots(QStringLiteral("phone-connections-tab"));

    // The detail page of the quick SSH entry: both actions; of the Telnet one: no saving. The row
    // keeps its press through a save of the vault that comes before the release.
    QPointer<QWidget> quick = w.find(QStringLiteral("recent-q1"));
    ASSERT_TRUE(quick);
    QTest::mousePress(quick, Qt::LeftButton, {}, quick->rect().center());
    Q_EMIT w.data.updated();
    settle();
    ASSERT_EQ(w.find(QStringLiteral("recent-q1")), quick.data()) << "the row was made again";
    QTest::mouseRelease(quick, Qt::LeftButton, {}, quick->rect().center());
    settle();
    ASSERT_TRUE(spinUntil([&] { return w.find(QStringLiteral("connection-detail")) != nullptr; }, 5000));
    EXPECT_EQ(w.textOf(QStringLiteral("detail-result-value")), QStringLiteral("Connection closed"));
    EXPECT_EQ(w.textOf(QStringLiteral("detail-duration-value")), QStringLiteral("1 min"));
    EXPECT_TRUE(w.find(QStringLiteral("detail-connect")));
    EXPECT_TRUE(w.find(QStringLiteral("detail-save-server")));
    EXPECT_FALSE(w.find(QStringLiteral("detail-server")));
    w.screenshots(QStringLiteral("phone-connection-detail"));
    w.navigator()->pop();
    settle();
    w.click(w.find(QStringLiteral("recent-f1")));
    ASSERT_TRUE(w.find(QStringLiteral("connection-detail")));
    EXPECT_FALSE(w.find(QStringLiteral("detail-duration"))) << "a failed entry shows no duration";
    EXPECT_EQ(w.textOf(QStringLiteral("detail-result-value")), QStringLiteral("Failed, wrong password or key"));
    w.navigator()->pop();
    settle();
    w.click(w.find(QStringLiteral("recent-t1")));
    EXPECT_TRUE(w.find(QStringLiteral("detail-connect")));
    EXPECT_FALSE(w.find(QStringLiteral("detail-save-server")));
    w.navigator()->pop();
    settle();

    // Clear: asked first, then the list and the store are empty.
    w.click(w.find(QStringLiteral("connections-clear")));
    w.choose(QStringLiteral("connections-clear-confirm"));
    ASSERT_TRUE(spinUntil([&] { return w.controller->connectionHistory().entries().empty(); }, 5000));
    EXPECT_TRUE(w.fresh(QStringLiteral("connections-empty")));
    awaitTask(w.controller->connectionHistory().flushed());
    const auto store = appdata::ConnectionStore::core();
    awaitTask(store->open());
    EXPECT_TRUE(awaitTask(store->list()).empty());
}

TEST(ConnectionsTab, ASessionStandsUnderActiveAndMovesToTodayOnceClosed)
{
    qv::test::TestSshd sshd;
    sshd.start();
    TabWorld w;
    w.controller->setAsker(std::make_shared<PasswordAsker>(QString()));
    const auto host = qv::test::addLoopbackHost(w.data, sshd, QStringLiteral("loopback"));
    w.controller->connect(host);
    app::TerminalTab *tab = w.controller->tabs().back().get();
    const QString rowKey = QStringLiteral("session-") + tab->name;
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 20000));
    ASSERT_TRUE(shellprompt::waitForPrompt(tab->pane().session()));
    // The page is under the terminal route: go back to the tab's list.
    if (auto *routes = mobile::term::TerminalRoutes::current(); routes && routes->shown())
        routes->removePage(routes->shown());
    ASSERT_TRUE(w.waitFor(QStringLiteral("connections-active")));
    ASSERT_TRUE(w.find(rowKey));
    EXPECT_EQ(w.textOf(QStringLiteral("session-dot")), QStringLiteral("Connected"));
    EXPECT_TRUE(w.find(QStringLiteral("connections-close-all")));
    w.screenshots(QStringLiteral("phone-connections-active"));

    // Seen, the row shows its detail: under a minute none, at a minute "1 min"; a tmux tab open
    // 2 h 5 min shows both. (The session is seen again until no output came in between.)
    const auto lineReads = [&](const QString &expected) {
        return spinUntil(
            [&] {
                tab->pane().session().markSeen();
                w.fresh(QStringLiteral("session-line"));
                return w.textOf(QStringLiteral("session-line")) == expected;
            },
            5000);
    };
    EXPECT_TRUE(lineReads(QStringLiteral("Connected")));
    const QDateTime started = w.controller->connectionHistory().active().front().startedAt;
    auto &clock = mobile::conntab::ConnectionsClock::now();
    struct Restore {
        std::function<QDateTime()> &clock;
        std::function<QDateTime()> was;
        ~Restore() { clock = was; }
    } restore{clock, clock};
    clock = [started] { return started.addSecs(59); };
    EXPECT_TRUE(lineReads(QStringLiteral("Connected")));
    clock = [started] { return started.addSecs(60); };
    EXPECT_TRUE(lineReads(QStringLiteral("1 min"))) << w.textOf(QStringLiteral("session-line")).toStdString();
    clock = [started] { return started.addSecs(2 * 3600 + 5 * 60); };
    tab->hasTmuxLink = true;
    EXPECT_TRUE(lineReads(QStringLiteral("tmux, 2 h 05 min")))
        << w.textOf(QStringLiteral("session-line")).toStdString();
    tab->hasTmuxLink = false;

    // The row's swipe action closes the tab. Swiped open, the row stays while its session prints:
    // the list waits for it to shut before it is rebuilt.
    QPointer<mobile::SwipeRow> swipe = qobject_cast<mobile::SwipeRow *>(w.find(rowKey)->parentWidget());
    ASSERT_TRUE(swipe);
    swipe->dragStart();
    swipe->dragUpdate(-200);
    swipe->dragEnd(0);
    settle();
    int changes = 0;
    QObject::connect(&tab->pane().session(), &terminal::TerminalSession::changed, swipe, [&] { ++changes; });
    tab->pane().session().writeText(QStringLiteral("echo swipe-k''ept\r"));
    ASSERT_TRUE(spinUntil(
        [&] {
            return changes > 0 && tab->pane().session().screenRows().join(u'\n').contains(QStringLiteral("swipe-kept"));
        },
        10000));
    settle();
    ASSERT_TRUE(swipe && swipe->isVisible()) << "the open row was rebuilt away";
    ASSERT_EQ(swipe->actionButtons().size(), 1u);
    EXPECT_EQ(swipe->actionButtons().front()->objectName(), QStringLiteral("session-close-") + tab->name);
    w.click(swipe->actionButtons().front());
    ASSERT_TRUE(spinUntil([&] { return w.controller->tabs().empty(); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return w.controller->connectionHistory().active().empty(); }, 10000));
    ASSERT_TRUE(w.waitFor(dayKey(QDate::currentDate())));
    EXPECT_FALSE(w.find(QStringLiteral("connections-active")));
    const auto entries = w.controller->connectionHistory().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().hostKey, host->id);
    EXPECT_TRUE(w.find(QStringLiteral("recent-") + entries.front().id));
    EXPECT_EQ(w.textOf(QStringLiteral("recent-connect-") + entries.front().id), QStringLiteral("Connect"));
}

// With two sessions open, the first one's row held by a finger (swiped open, or pressed) stays
// while the other session prints: the other row shows its new output at once, the held one keeps
// its widget and its place, and once let go it follows again.
TEST(ConnectionsTab, AHeldSessionRowStaysWhileAnotherSessionPrints)
{
    qv::test::TestSshd sshd;
    sshd.start();
    TabWorld w;
    w.controller->setAsker(std::make_shared<PasswordAsker>(QString()));
    const auto host = qv::test::addLoopbackHost(w.data, sshd, QStringLiteral("loopback"));
    w.controller->connect(host);
    w.controller->connect(host);
    ASSERT_EQ(w.controller->tabs().size(), 2u);
    app::TerminalTab *first = w.controller->tabs().front().get();
    app::TerminalTab *second = w.controller->tabs().back().get();
    for (app::TerminalTab *tab : {first, second}) {
        ASSERT_TRUE(
            spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 20000));
        ASSERT_TRUE(shellprompt::waitForPrompt(tab->pane().session()));
    }
    if (auto *routes = mobile::term::TerminalRoutes::current(); routes && routes->shown())
        routes->removePage(routes->shown());
    ASSERT_TRUE(w.waitFor(QStringLiteral("connections-active")));
    const QString firstKey = QStringLiteral("session-") + first->name;
    const QString secondKey = QStringLiteral("session-") + second->name;
    const auto statusOf = [&](const QString &rowKey) {
        QWidget *row = w.find(rowKey);
        return row && row->findChild<QWidget *>(QStringLiteral("session-status-newOutput"));
    };
    struct Hold {
        const char *name;
        std::function<void(mobile::SwipeRow *, QWidget *)> hold;
        std::function<bool(mobile::SwipeRow *, QWidget *)> holding;
        std::function<void(mobile::SwipeRow *, QWidget *)> letGo;
    };
    const std::vector<Hold> holds{
        {"swiped open",
         [](mobile::SwipeRow *swipe, QWidget *) {
             swipe->dragStart();
             swipe->dragUpdate(-200);
             swipe->dragEnd(0);
         },
         [](mobile::SwipeRow *swipe, QWidget *) { return swipe->value() == 1.0; },
         [](mobile::SwipeRow *swipe, QWidget *) { swipe->close(); }},
        {"pressed", [](mobile::SwipeRow *, QWidget *row) { QTest::mousePress(row, Qt::LeftButton); },
         [](mobile::SwipeRow *, QWidget *row) { return static_cast<QAbstractButton *>(row)->isDown(); },
         [](mobile::SwipeRow *, QWidget *row) {
             // Let go off the row: no tap opens its terminal.
             const QPoint away(row->width() / 2, row->height() + 80);
             QTest::mouseMove(row, away);
             QTest::mouseRelease(row, Qt::LeftButton, {}, away);
         }},
    };
    for (const Hold &hold : holds) {
        for (app::TerminalTab *tab : {first, second}) tab->pane().session().markSeen();
        ASSERT_TRUE(spinUntil([&] { return w.fresh(firstKey) && !statusOf(secondKey); }, 5000)) << hold.name;
        QPointer<QWidget> row = w.find(firstKey);
        QPointer<mobile::SwipeRow> swipe = qobject_cast<mobile::SwipeRow *>(row->parentWidget());
        ASSERT_TRUE(row && swipe) << hold.name;
        hold.hold(swipe, row);
        ASSERT_TRUE(hold.holding(swipe, row)) << hold.name;
        settle();
        const QPoint place = row->mapTo(w.shell.get(), QPoint(0, 0));

        second->pane().session().writeText(QStringLiteral("echo other-p''rints\r"));
        ASSERT_TRUE(spinUntil([&] { return statusOf(secondKey); }, 10000))
            << hold.name << ": the other row shows its new output at once";
        settle();
        ASSERT_TRUE(row && swipe) << hold.name << ": the held row was made again under the finger";
        EXPECT_EQ(w.find(firstKey), row.data()) << hold.name;
        EXPECT_TRUE(hold.holding(swipe, row)) << hold.name << ": the hold was lost";
        EXPECT_EQ(row->mapTo(w.shell.get(), QPoint(0, 0)), place) << hold.name << ": the held row moved";

        hold.letGo(swipe, row);
        settle();
        EXPECT_TRUE(w.find(firstKey)) << hold.name;
        EXPECT_TRUE(statusOf(secondKey)) << hold.name;
    }
}

// A shared session's row carries the share mark beside its title (the app's own hook), with its
// guests; the share's end takes it away.
TEST(ConnectionsTab, ASharedSessionsRowCarriesTheShareMark)
{
    static const bool joined = [] {
        sharing::joinSharing();
        return true;
    }();
    (void)joined;
    qv::test::TestSshd sshd;
    sshd.start();
    TabWorld w;
    w.controller->setAsker(std::make_shared<PasswordAsker>(QString()));
    w.controller->connect(qv::test::addLoopbackHost(w.data, sshd, QStringLiteral("loopback")));
    app::TerminalTab *tab = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 20000));
    if (auto *routes = mobile::term::TerminalRoutes::current(); routes && routes->shown())
        routes->removePage(routes->shown());
    ASSERT_TRUE(w.waitFor(QStringLiteral("session-") + tab->name));
    EXPECT_FALSE(w.find(QStringLiteral("session-shared-mark"))) << "not shared: no mark";

    core::EventStream<wire::ShareHostEvent> stream;
    sharing::ShareHost::setStartStream([&stream](const sharing::ShareHost &) { return stream; });
    stream.push(wire::ShareHostEventStarted{"quorvane://join#v1.k", "K7QM4XZP", 4, 600});
    auto host = awaitTask(sharing::ShareHost::start(&tab->pane().session(), QStringLiteral("ana"), false));
    sharing::ShareHost::setStartStream({});
    ASSERT_TRUE(host && host->live());
    sharing::ShareChanges::instance().bump();
    wire::ShareGuest guest;
    guest.id = "g-bo";
    guest.name = "Bo";
    guest.online = true;
    guest.admitted = true;
    stream.push(wire::ShareHostEventGuests{{guest}});
    QWidget *mark = w.waitFor(QStringLiteral("session-shared-mark"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->toolTip(), QStringLiteral("Shared, 1 guest"));
    const QWidget *row = w.find(QStringLiteral("session-") + tab->name);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isAncestorOf(mark)) << "in the session's row";
    w.screenshots(QStringLiteral("phone-connections-shared"));
    // In the phone's own colours, of the brightness its shell shows, whatever the desktop's is.
    // The mark is found again each time: the screenshots and a new brightness can rebuild the row.
    for (const auto phone : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(phone == kit::Brightness::dark ? kit::Brightness::light : kit::Brightness::dark);
        mobile::Ws::setBrightness(w.shell.get(), phone);
        const auto *shareMark = qobject_cast<sharing::ShareTabMark *>(w.waitFor(QStringLiteral("session-shared-mark")));
        ASSERT_TRUE(shareMark);
        const bool dark = phone == kit::Brightness::dark;
        EXPECT_EQ(shareMark->colour(), mobile::Ws::shared.on(dark)) << dark;
        EXPECT_EQ(shareMark->ringColour(), mobile::Ws::field.on(dark)) << dark;
        EXPECT_NE(shareMark->ringColour(), kit::T::field()) << dark;
    }
    kit::T::usePalette(kit::Brightness::light);
    mobile::Ws::setBrightness(w.shell.get(), kit::Brightness::light);

    stream.push(wire::ShareHostEventEnded{"stopped"});
    EXPECT_TRUE(spinUntil([&] { return !w.fresh(QStringLiteral("session-shared-mark")); }, 5000));
}

TEST(ConnectionsTab, OnATabletTheTabShownBesideTheListIsSelected)
{
    TabWorld w({}, {}, QSize(1180, 820));
    w.controller->openLocal();
    app::TerminalTab *tab = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
    if (auto *routes = mobile::term::TerminalRoutes::current(); routes && routes->shown())
        routes->removePage(routes->shown());
    ASSERT_TRUE(spinUntil([&] { return w.shell->splitPane().on(); }, 5000));
    ASSERT_TRUE(w.waitFor(QStringLiteral("session-selected")));
    // A local shell has no host: no kind of connection, so "Serial", and no chevron beside the
    // terminal shown.
    EXPECT_TRUE(w.find(QStringLiteral("session-") + tab->name));
    EXPECT_EQ(w.textOf(QStringLiteral("session-dot")), QStringLiteral("Connected"));
    w.screenshots(QStringLiteral("tablet-connections-tab"));
}

// A shell running an agent gets an agent row; its tap opens the agent's page, whose way back to
// the terminal shows the agent's session.
TEST(ConnectionsTab, AnAgentsRowOpensItsPageAndFromThereItsTerminal)
{
    TabWorld w;
    // The screen is read soon after output, not at the app's pace of two and five seconds.
    w.controller->alerts().readEvery = std::chrono::milliseconds(20);
    w.controller->alerts().readInFront = std::chrono::milliseconds(20);
    w.controller->openLocal();
    app::TerminalTab *tab = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
    if (auto *routes = mobile::term::TerminalRoutes::current(); routes && routes->shown())
        routes->removePage(routes->shown());
    terminal::TerminalSession &session = tab->pane().session();
    session.writeText(QStringLiteral("sh '%1' codex-approval\r").arg(QStringLiteral(QV_AGENT_SCREEN)));
    agents::AgentsHub *hub = agents::AgentsHub::of(*w.controller);
    ASSERT_TRUE(hub);
    ASSERT_TRUE(spinUntil([&] { return hub->entryOf(&session) != nullptr; }, 20000)) << "the hub sees the agent";
    QWidget *row = w.waitFor(QStringLiteral("connections-agent-%1").arg(session.id()));
    ASSERT_TRUE(row);
    w.click(row);
    mobile::agents::AgentPage *page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = w.shell->findChild<mobile::agents::AgentPage *>()) != nullptr; }));
    EXPECT_EQ(page->view()->objectName(), QStringLiteral("agent-view-%1").arg(session.id()));
    auto *go = page->view()->findChild<kit::ButtonFrame *>(QStringLiteral("agent-go-terminal"));
    ASSERT_TRUE(go);
    go->click();
    settle();
    EXPECT_TRUE(spinUntil([&] {
        auto *routes = mobile::term::TerminalRoutes::current();
        return routes && routes->shown() && &routes->shown()->tab() == tab;
    })) << "the agent's terminal page shows";
    EXPECT_FALSE(w.shell->findChild<mobile::agents::AgentPage *>()) << "the agent page closed first";
}

// The user of a key is what stands before its last "@": "a@b@host:2222" is user "a@b" at "host".
TEST(ConnectionsTab, AQuickEntryWhoseUserHoldsAnAtReconnectsToItsServer)
{
    TabWorld w;
    const auto entry = entryOf("at", QStringLiteral("a@b@host.example:2222"), ConnectionKind::ssh,
                               QDateTime::currentDateTime(), ConnectionOutcome::success, 1000);
    const auto host = mobile::conntab::connectionHost(*w.controller, entry);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->address, QStringLiteral("host.example"));
    EXPECT_EQ(host->ssh.port, 2222);
    const auto login = w.data.identity(host->ssh.identityId);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->username, QStringLiteral("a@b"));
}

TEST(ConnectionsTab, QuickEntriesReconnectWithTheirUserAndPortAndAddNoLogins)
{
    qv::test::TestSshd::Options options;
    options.extraConfig.push_back("ListenAddress ::1");
    qv::test::TestSshd sshd(options);
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    const QString user = QString::fromStdString(sshd.passwordUser()->name);
    const QString key = user + QStringLiteral("@[::1]:") + QString::number(sshd.port());
    const auto quick = entryOf("quick", key, ConnectionKind::ssh, QDateTime::currentDateTime().addSecs(-600),
                               ConnectionOutcome::success, 4000);
    TabWorld w({quick});
    w.controller->setAsker(std::make_shared<PasswordAsker>(QString::fromStdString(sshd.passwordUser()->password)));
    const size_t loginsBefore = w.data.identities.size();

    for (int round = 0; round < 10; ++round) {
        if (auto *routes = mobile::term::TerminalRoutes::current(); routes && routes->shown())
            routes->removePage(routes->shown());
        QWidget *button = w.waitFor(QStringLiteral("recent-connect-quick"));
        ASSERT_TRUE(button) << round;
        w.click(button);
        ASSERT_EQ(w.controller->tabs().size(), 1u) << round;
        app::TerminalTab *tab = w.controller->tabs().back().get();
        ASSERT_TRUE(tab->host);
        EXPECT_EQ(tab->host->address, QStringLiteral("::1"));
        EXPECT_EQ(tab->host->ssh.port, int(sshd.port()));
        ASSERT_TRUE(
            spinUntil([&] { return tab->pane().session().state() != terminal::SessionState::connecting; }, 20000));
        ASSERT_EQ(tab->pane().session().state(), terminal::SessionState::connected)
            << tab->pane().session().error().value_or(QString()).toStdString();
        EXPECT_EQ(w.data.identity(tab->host->ssh.identityId)->username, user);
        w.controller->closeTab(tab);
        settle();
    }
    EXPECT_EQ(w.data.identities.size(), loginsBefore) << "reconnecting adds no login to the vault";
    EXPECT_TRUE(w.data.hosts.empty());
    // Each reconnect was recorded under the same server.
    const auto entries = w.controller->connectionHistory().entries();
    EXPECT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries.front().hostKey, user + QStringLiteral("@::1:") + QString::number(sshd.port()));

    // "Save as server": the form opens with the address, port and user; Done writes one host and
    // one login.
    if (auto *routes = mobile::term::TerminalRoutes::current(); routes && routes->shown())
        routes->removePage(routes->shown());
    w.tab()->rebuildNow();
    w.navigator()->push(new ConnectionDetailPage(*w.controller, quick));
    settle();
    w.click(w.find(QStringLiteral("detail-save-server")));
    mobile::forms::ServerForm *form = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            form = w.shell->window()->findChild<mobile::forms::ServerForm *>();
            return form != nullptr;
        },
        5000));
    EXPECT_TRUE(form->isNew());
    EXPECT_EQ(form->user(), user);
    EXPECT_EQ(form->draft().address, QStringLiteral("::1"));
    EXPECT_EQ(form->draft().ssh.port, int(sshd.port()));
    const auto saved = form->saveNow();
    ASSERT_TRUE(saved);
    settle();
    EXPECT_EQ(w.data.hosts.size(), 1u);
    EXPECT_EQ(w.data.identities.size(), loginsBefore + 1);
    const auto login = w.data.identity(w.data.hosts.front()->ssh.identityId);
    ASSERT_TRUE(login);
    EXPECT_FALSE(w.data.isUnsavedLogin(*login)) << "the saved host's login is the vault's";
    EXPECT_EQ(login->username, user);
    EXPECT_EQ(w.data.hosts.front()->ssh.port, int(sshd.port()));
    delete form->sheet();
    settle();

    // New connection › Quick connect: the typed line opens through the terminal route; the saved
    // host with that address is the one opened.
    w.navigator()->pop();
    settle();
    ASSERT_TRUE(w.waitFor(QStringLiteral("connections-new")));
    w.click(w.find(QStringLiteral("connections-new")));
    ASSERT_TRUE(w.sheet());
    QStringList keys;
    for (auto *row : w.sheet()->rows()) keys << row->action().key;
    EXPECT_EQ(keys,
              (QStringList{QStringLiteral("new-connection-quickConnect"), QStringLiteral("new-connection-files"),
                           QStringLiteral("new-connection-tunnel"), QStringLiteral("new-connection-join")}));
    w.choose(QStringLiteral("new-connection-quickConnect"));
    mobile::TextAlert *alert = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (auto *a : w.shell->window()->findChildren<mobile::TextAlert *>())
                if (a->isVisible()) alert = a;
            return alert != nullptr;
        },
        5000));
    alert->field()->setText(QStringLiteral("ssh %1@[::1] -p %2").arg(user).arg(sshd.port()));
    QWidget *accept = nullptr;
    for (auto *button : alert->findChildren<QWidget *>(QStringLiteral("alert-accept")))
        if (button->isVisible()) accept = button;
    w.click(accept);
    ASSERT_TRUE(spinUntil([&] { return w.controller->tabs().size() == 1; }, 5000));
    app::TerminalTab *opened = w.controller->tabs().back().get();
    EXPECT_EQ(opened->host, w.data.hosts.front());
    ASSERT_TRUE(
        spinUntil([&] { return opened->pane().session().state() != terminal::SessionState::connecting; }, 20000));
    EXPECT_EQ(opened->pane().session().state(), terminal::SessionState::connected);
    ASSERT_TRUE(mobile::term::TerminalRoutes::current());
    EXPECT_TRUE(mobile::term::TerminalRoutes::current()->shown()) << "the terminal page shows";
}

} // namespace conntab_test
