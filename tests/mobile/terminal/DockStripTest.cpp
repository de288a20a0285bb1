// The session dock and the pane strip over live local shells: the dock's buttons, the overview
// button's badge and double tap (on a test clock), the title's slide from the previous dock and
// its close after the check, the list of sessions; the strip's chips, switching panes, leaving a
// pane out from its menu, typing to all with the line of who hears it, and the production
// question before it turns on. Screenshots dark and light at phone size.
#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/terminal/PaneStrip.h"
#include "mobile/terminal/SessionDock.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/mobile/kit/PhoneTestSupport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ShellPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using testing_support::spinUntil;

namespace {

QString dsOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void dsSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

void dsInitCore()
{
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
}

void dsConnected(TerminalTab &tab)
{
    for (const auto &pane : tab.panes)
        ASSERT_TRUE(spinUntil([&] { return pane->session().state() == terminal::SessionState::connected; }, 20000));
}

QAbstractButton *dsInOverlay(QWidget &frame, const QString &key)
{
    QAbstractButton *found = nullptr;
    spinUntil([&] {
        for (auto *overlay : frame.findChildren<mobile::PhoneOverlay *>())
            if ((found = overlay->findChild<QAbstractButton *>(key)) && found->isVisible()) return true;
        return false;
    });
    return found;
}

mobile::DockColors dsColours(bool dark)
{
    return mobile::DockColors::of(dark ? QColor(0x14, 0x16, 0x1a) : QColor(0xfa, 0xfa, 0xf7), dark);
}

} // namespace

TEST(SessionDockLive, ButtonsBadgeDoubleTapSlideAndClose)
{
    kit::Motion::setReduced(true);
    dsInitCore();
    HapticLog haptics;
    vault::AppData data;
    AppController c(data);
    c.setAsker(std::make_shared<FakeAsker>());
    for (int i = 0; i < 3; ++i) c.openLocal();
    for (const auto &tab : c.tabs()) ASSERT_NO_FATAL_FAILURE(dsConnected(*tab));
    TerminalTab *first = c.tabs()[0].get();
    TerminalTab *third = c.tabs()[2].get();
    ASSERT_TRUE(shellprompt::waitForPrompt(c.tabs()[1]->pane().session()));
    c.tabs()[1]->pane().session().writeText(QStringLiteral("echo news\r"));
    ASSERT_TRUE(spinUntil([&] { return c.tabs()[1]->pane().session().newOutput(); }));

    int overviews = 0, previous = 0, titles = 0, news = 0, backs = 0;
    std::vector<TerminalTab *> closed;
    bool allowClose = false;
    const auto inputs = [&](TerminalTab *tab, bool dark = true) {
        mobile::SessionDock::Inputs in;
        in.tab = tab;
        in.colors = dsColours(dark);
        in.onBack = [&] { ++backs; };
        in.onNew = [&] { ++news; };
        in.onOverview = [&] { ++overviews; };
        in.onPrevious = [&] { ++previous; };
        in.onTitle = [&] { ++titles; };
        in.confirmClose = [&](TerminalTab *) -> QCoro::Task<bool> { co_return allowClose; };
        in.onClose = [&](TerminalTab *t) { closed.push_back(t); };
        return in;
    };
    QWidget frame;
    frame.resize(390, 120);
    auto *column = new QVBoxLayout(&frame);
    column->setContentsMargins(0, 0, 0, 0);
    auto *dock = new mobile::SessionDock(c, inputs(first));
    column->addWidget(dock);
    column->addStretch(1);
    frame.show();
    dsSettle();

    auto *overview = dock->findChild<QAbstractButton *>(QStringLiteral("dock-overview"));
    ASSERT_TRUE(overview);
    EXPECT_FALSE(dock->findChild<QWidget *>(QStringLiteral("dock-typing-all"))->isVisible());
    EXPECT_TRUE(dock->findChild<QWidget *>(QStringLiteral("dock-badge-news"))) << "another session has new output";
    EXPECT_EQ(overview->accessibleName(), QStringLiteral("Session overview, 3 sessions"));
    EXPECT_TRUE(dock->findChild<QWidget *>(QStringLiteral("dock-state-connected")));

    // Two taps 300 ms apart: the overview, then the previous session; 301 ms apart: two toggles.
    qint64 now = 10000;
    mobile::DockButton::now() = [&now] { return now; };
    QTest::mouseClick(overview, Qt::LeftButton);
    now += 300;
    QTest::mouseClick(overview, Qt::LeftButton);
    EXPECT_EQ(overviews, 1);
    EXPECT_EQ(previous, 1);
    now += 1000;
    QTest::mouseClick(overview, Qt::LeftButton);
    now += 301;
    QTest::mouseClick(overview, Qt::LeftButton);
    EXPECT_EQ(overviews, 3);
    EXPECT_EQ(previous, 1);
    mobile::DockButton::now() = [] { return QDateTime::currentMSecsSinceEpoch(); };

    QTest::mouseClick(dock->findChild<QAbstractButton *>(QStringLiteral("session-back")), Qt::LeftButton);
    QTest::mouseClick(dock->findChild<QAbstractButton *>(QStringLiteral("dock-new")), Qt::LeftButton);
    QTest::mouseClick(dock->findChild<QAbstractButton *>(QStringLiteral("dock-title")), Qt::LeftButton, Qt::NoModifier,
                      QPoint(40, 22));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(news, 1);
    EXPECT_EQ(titles, 1);

    // Typing to all from elsewhere: the stop button shows, in the danger colour for production.
    auto typing = inputs(first);
    typing.typingCount = 2;
    typing.onStopTyping = [] {};
    dock->setInputs(typing);
    dsSettle();
    EXPECT_TRUE(dock->findChild<QWidget *>(QStringLiteral("dock-typing-all"))->isVisible());
    for (const bool dark : {true, false}) {
        auto look = typing;
        look.colors = dsColours(dark);
        dock->setInputs(look);
        dsSettle();
        EXPECT_TRUE(frame.grab().save(dsOutputPath(QStringLiteral("dock-") + (dark ? "dark.png" : "light.png"))));
    }
    dock->setInputs(inputs(first));

    // The close button asks first; refused, nothing closes.
    auto *close = dock->findChild<QAbstractButton *>(QStringLiteral("dock-close"));
    QTest::mouseClick(close, Qt::LeftButton);
    dsSettle();
    EXPECT_TRUE(closed.empty());
    allowClose = true;
    QTest::mouseClick(close, Qt::LeftButton);
    dsSettle();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed.back(), first);

    // The closed dock left the list of docks; a dock made after the next one first shows that
    // one's session, then slides to its own from the right.
    TerminalTab *second = c.tabs()[1].get();
    auto *mid = new mobile::SessionDock(c, inputs(second));
    EXPECT_EQ(mid->shown(), second);
    auto *later = new mobile::SessionDock(c, inputs(third));
    column->addWidget(mid);
    column->addWidget(later);
    EXPECT_EQ(later->shown(), second);
    EXPECT_EQ(later->side(), 1);
    dsSettle();
    EXPECT_EQ(later->shown(), third);
    EXPECT_EQ(mobile::SessionDock::sideOf(c, third, first), -1);

    // The list of sessions: choosing another shows it.
    TerminalTab *shownNow = nullptr;
    mobile::chooseSession(later, c, third, [&](TerminalTab *tab) { shownNow = tab; });
    QAbstractButton *row = dsInOverlay(frame, QStringLiteral("sessions-sheet-1"));
    ASSERT_TRUE(row);
    // The local shell's stored name reads as the app's text, not as the core stores it.
    EXPECT_EQ(row->text(), QStringLiteral("Local terminal"));
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shownNow != nullptr; }));
    EXPECT_EQ(shownNow, c.tabs()[1].get());
    const auto tabs = c.tabs();
    for (const auto &tab : tabs) c.closeTab(tab.get());
    dsSettle();
    kit::Motion::setReduced(false);
}

TEST(PaneStripLive, ChipsSwitchLeaveOutAndTypeToAllWithProductionQuestion)
{
    kit::Motion::setReduced(true);
    dsInitCore();
    ManualTimers timers;
    vault::AppData data;
    AppController c(data);
    c.setAsker(std::make_shared<FakeAsker>());
    c.openLocal();
    TerminalTab *tab = c.tabs().front().get();
    EXPECT_FALSE(mobile::PaneStrip::showsPaneStrip(c, c, *tab)) << "one pane, no workgroup";
    c.split(tab, false);
    c.split(tab, true);
    ASSERT_EQ(tab->panes.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(dsConnected(*tab));
    EXPECT_TRUE(mobile::PaneStrip::showsPaneStrip(c, c, *tab));

    QWidget frame;
    frame.resize(390, 844);
    auto *column = new QVBoxLayout(&frame);
    column->setContentsMargins(0, 0, 0, 0);
    std::vector<int> switched;
    const auto chromeOf = [](bool dark) {
        const auto d = dsColours(dark);
        return mobile::StripChrome{d.good, d.warning, d.text, d.muted, d.accent, QColor(0x1b, 0x14, 0x08),
                                   d.key,  d.danger};
    };
    auto *strip = new mobile::PaneStrip(c, *tab, chromeOf(true), [&](int i) { switched.push_back(i); });
    column->addWidget(strip);
    column->addStretch(1);
    frame.show();
    dsSettle();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(strip->findChild<QWidget *>(QStringLiteral("pane-chip-%1").arg(i)));
    EXPECT_TRUE(strip->indicator().isEmpty()) << "no line while typing to all is off";
    QTest::mouseClick(strip->findChild<QAbstractButton *>(QStringLiteral("pane-chip-1")), Qt::LeftButton);
    EXPECT_EQ(switched, std::vector<int>{1});

    // Typing to all on: all three hear it.
    auto *toggle = strip->findChild<QAbstractButton *>(QStringLiteral("broadcast-toggle"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tab->scope().on; }));
    dsSettle();
    EXPECT_EQ(strip->indicator(), QStringLiteral("Typing goes to 3 of 3 panes"));

    // Held, the third chip's menu leaves its pane out.
    auto *chip = strip->findChild<QAbstractButton *>(QStringLiteral("pane-chip-2"));
    QTest::mousePress(chip, Qt::LeftButton);
    timers.advance(std::chrono::milliseconds(500));
    QTest::mouseRelease(chip, Qt::LeftButton);
    QAbstractButton *exclude = dsInOverlay(frame, QStringLiteral("pane-exclude"));
    ASSERT_TRUE(exclude);
    QTest::mouseClick(exclude, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tab->scope().leftOut.contains(tab->panes[2].get()); }));
    dsSettle();
    EXPECT_EQ(strip->indicator(), QStringLiteral("Typing goes to 2 of 3 panes"));
    EXPECT_EQ(switched.size(), 1u) << "a hold does not switch";
    for (const bool dark : {true, false}) {
        strip->setChrome(chromeOf(dark));
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, dsColours(dark).background);
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        dsSettle();
        EXPECT_TRUE(frame.grab(QRect(0, 0, 390, 120))
                        .save(dsOutputPath(QStringLiteral("pane-strip-") + (dark ? "dark.png" : "light.png"))));
    }
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !tab->scope().on; }));

    // A production server's panes: the question comes first; declined, typing to all stays off.
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QStringLiteral("ops");
    data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("prod-web");
    host->address = QStringLiteral("127.0.0.1");
    host->ssh.port = 1;
    host->ssh.identityId = identity->id;
    host->environment = QStringLiteral("production");
    data.hosts.push_back(host);
    c.connect(host);
    TerminalTab *prod = c.tabs().back().get();
    ASSERT_TRUE(c.isProductionPane(prod->pane()));
    auto *prodStrip = new mobile::PaneStrip(c, *prod, chromeOf(true), [](int) {});
    column->addWidget(prodStrip);
    dsSettle();
    QTest::mouseClick(prodStrip->findChild<QAbstractButton *>(QStringLiteral("broadcast-toggle")), Qt::LeftButton);
    QAbstractButton *cancel = dsInOverlay(frame, QStringLiteral("guard-cancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    dsSettle();
    EXPECT_FALSE(prod->scope().on) << "declined, nothing hears typing";
    QTest::mouseClick(prodStrip->findChild<QAbstractButton *>(QStringLiteral("broadcast-toggle")), Qt::LeftButton);
    QAbstractButton *accept = dsInOverlay(frame, QStringLiteral("guard-accept"));
    ASSERT_TRUE(accept);
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return prod->scope().on; }));
    dsSettle();
    EXPECT_TRUE(prodStrip->indicator().endsWith(QStringLiteral(", production included")));
    const auto tabs = c.tabs();
    for (const auto &t : tabs) c.closeTab(t.get());
    dsSettle();
    kit::Motion::setReduced(false);
}
