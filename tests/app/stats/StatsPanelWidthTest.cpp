// The stats panel at the width the desktop side panel gives it, over a fake server whose figures
// are as wide as they come: the page is never wider than the panel's viewport, so that nothing is
// cut at the right by the scroll bar, before and after "Show more"; and a new sample keeps the
// page's widgets and its scroll, and brings those widgets to its figures.

#include "app/kit/KitText.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/ServerStatsPanel.h"
#include "app/stats/view/StatsLook.h"
#include "tests/app/stats/StatsModelFakes.h"

#include <QApplication>
#include <QChildEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace stats;

namespace {

constexpr qint64 kGiB = 1024 * 1024; // in kB, as /proc/meminfo counts

QString widePass()
{
    const auto kb = [](double gib) { return QString::number(qint64(gib * kGiB)); };
    // Every figure with as many digits as the panel writes: 99.9 GB used, 88.8 GB cache, 77.7 GB
    // free of 266.4 GB; load averages above ten; a disk with 999.9 GB free.
    return QStringLiteral("\n@@up\n100.00 5.00\n@@load\n12.34 11.20 10.05 3/900 12345\n@@stat\n"
                          "cpu 100 0 100 800 0 0 0 0\n@@mem\nMemTotal: %1 kB\nMemFree: %2 kB\nMemAvailable: %3 kB\n"
                          "Cached: %4 kB\n@@df\nFilesystem 1024-blocks Used Available Capacity Mounted on\n"
                          "/dev/vda 2000000000 951363584 1048470733 48% /\n@@ps\n"
                          "0 4242 2500 S kworker/7:1-mm_percpu_wq-events_power_efficient\nQV-STATS-END\n")
        .arg(kb(266.4), kb(77.7), kb(266.4 - 99.9), kb(88.8));
}

struct Proc {
    int pid;
    int pages;
    const char *name;
};

// One loop pass: the CPU line's busy ticks (its idle ones stay, so a later pass is busier), and the
// processes (4 kB pages).
QString pass(int busyTicks, const std::vector<Proc> &procs)
{
    QString ps;
    for (const Proc &p : procs)
        ps += QStringLiteral("0 %1 %2 S %3\n").arg(p.pid).arg(p.pages).arg(QLatin1String(p.name));
    return QStringLiteral("\n@@up\n100.00 5.00\n@@load\n0.50 0.40 0.30 1/90 123\n@@stat\ncpu %1 0 0 %2 0 0 0 0\n"
                          "@@mem\nMemTotal: 4000000 kB\nMemAvailable: 2000000 kB\n@@ps\n%3QV-STATS-END\n")
        .arg(busyTicks)
        .arg(9000)
        .arg(ps);
}

QWidget *proc(QWidget *panel, int pid)
{
    return panel->findChild<QWidget *>(QStringLiteral("stats-proc-") + QString::number(pid));
}

QString memoryOf(QWidget *row)
{
    auto *label = row ? row->findChild<QLabel *>(QStringLiteral("stats-proc-memory")) : nullptr;
    return label ? label->text() : QString();
}

// The panel in `window` at the desktop side panel's room for its page (its 320 less its margins),
// short enough that the page scrolls, over the fake server.
ServerStatsPanel *showPanel(stats::test::FakeServer &server, QWidget &window, ServerStatsModel *&model)
{
    model = new ServerStatsModel(false, server.ports());
    window.resize(299, 240);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new ServerStatsPanel(model, QStringLiteral("en"), false);
    layout->addWidget(panel);
    window.show();
    return panel;
}

struct PanelCase {
    const char *name;
    bool more;
    friend void PrintTo(const PanelCase &c, std::ostream *os) { *os << c.name; }
};

class StatsPanelWidth : public ::testing::TestWithParam<PanelCase> { };

TEST_P(StatsPanelWidth, ThePageIsNeverWiderThanThePanel)
{
    const bool wasOpen = ServerStatsPanel::moreOpen();
    ServerStatsPanel::moreOpen() = GetParam().more;
    stats::test::FakeServer server;
    ServerStatsModel *model = nullptr;
    QWidget window;
    ServerStatsPanel *panel = showPanel(server, window, model);
    ASSERT_EQ(server.runs.size(), 1u);
    server.last().output(stats::test::linuxLook());
    server.last().finish();
    ASSERT_EQ(server.runs.size(), 2u) << "the loop runs after the look";
    server.last().output(widePass());
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(model->phase(), StatsPhase::ready);

    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("stats-page"));
    ASSERT_TRUE(scroll && scroll->widget());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    const int room = scroll->viewport()->width();
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), room);
    EXPECT_LE(scroll->widget()->width(), room);
    int figures = 0;
    for (const QLabel *label : scroll->widget()->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(scroll->widget()) || label->text().isEmpty()) continue;
        const int right = label->mapTo(scroll->widget(), QPoint(label->width(), 0)).x();
        EXPECT_LE(right, room) << label->text().toStdString();
        if (label->text().contains(QStringLiteral("GB")) || label->text().contains(QStringLiteral("12.34"))) ++figures;
    }
    EXPECT_GE(figures, 5) << "the memory, disk and load figures are shown";
    if (GetParam().more) {
        // A process name too long for its room ends in an ellipsis before the figures.
        const auto *name = panel->findChild<kit::ElidedText *>(QStringLiteral("stats-proc-name"));
        ASSERT_TRUE(name);
        EXPECT_LE(name->mapTo(scroll->widget(), QPoint(name->width(), 0)).x(), room);
        EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
    }
    ServerStatsPanel::moreOpen() = wasOpen;
}

// The open page over the fake server once its look is read, in the desktop side panel's room.
class StatsPanelScroll : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerStatsPanel::moreOpen() = true;
        panel = showPanel(server, window, model);
        server.last().output(stats::test::linuxLook());
        server.last().finish();
    }
    void TearDown() override { ServerStatsPanel::moreOpen() = wasOpen; }
    static void settle()
    {
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    }

    const bool wasOpen = ServerStatsPanel::moreOpen();
    stats::test::FakeServer server;
    ServerStatsModel *model = nullptr;
    QWidget window;
    ServerStatsPanel *panel = nullptr;
};

// A sample fills the page where it is scrolled, and a wheel turned while it is filled stands.
TEST_F(StatsPanelScroll, ASampleKeepsTheScrollAndAScrollMadeMeanwhile)
{
    server.last().output(widePass());
    settle();
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("stats-page"));
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 3 * bar->singleStep());
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);

    Q_EMIT model->changed();
    settle();
    EXPECT_EQ(bar->value(), scrolled) << "a rebuild keeps the page where it was";

    // The person scrolls on between the rebuild and its putting back.
    Q_EMIT model->changed();
    QTimer::singleShot(0, bar, [bar] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    settle();
    EXPECT_EQ(bar->value(), scrolled + bar->singleStep()) << "the scroll made meanwhile stands";
}

// A new sample on the open page: the widgets of what stayed are the same ones, the page stays where
// it was scrolled, and what changed shows its new value.
TEST_F(StatsPanelScroll, ANewSampleKeepsTheRowsThatStayAndTheScroll)
{
    server.last().output(pass(1000, {{11, 3000, "postgres"}, {22, 2000, "nginx"}, {33, 1000, "cron"}}));
    settle();
    ASSERT_EQ(model->phase(), StatsPhase::ready);

    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("stats-page"));
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 4 * bar->singleStep());
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    QWidget *postgres = proc(panel, 11);
    QWidget *nginx = proc(panel, 22);
    ASSERT_TRUE(postgres && nginx && proc(panel, 33));
    auto *figure = panel->findChild<QLabel *>(QStringLiteral("stats-cpu-value"));
    ASSERT_TRUE(figure);
    const QString figureBefore = figure->text();
    const QString nginxBefore = memoryOf(nginx);

    // The next sample: nginx grew, cron ended, sshd came, and the processor got busier.
    server.last().output(pass(6000, {{11, 3000, "postgres"}, {22, 2500, "nginx"}, {44, 500, "sshd"}}));
    settle();

    EXPECT_EQ(proc(panel, 11), postgres) << "a row that did not change keeps its widget";
    EXPECT_EQ(proc(panel, 22), nginx) << "a changed row is brought to its value in place";
    EXPECT_NE(memoryOf(nginx), nginxBefore);
    EXPECT_EQ(memoryOf(nginx), formatBytes(2500.0 * 4096));
    EXPECT_EQ(proc(panel, 33), nullptr) << "the ended process's row went";
    EXPECT_NE(proc(panel, 44), nullptr) << "the new process has a row";
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("stats-cpu-value")), figure)
        << "the figure takes its new text in its own label";
    EXPECT_NE(figure->text(), figureBefore);
    EXPECT_EQ(bar->value(), scrolled) << "the page stays where it was scrolled";
}

// One loop pass with figures that move: the CPU's ticks (its two cores have half each), the memory
// free, the disk's use and the uptime.
QString movingPass(int busyTicks, int idleTicks, int freeKb, int diskUsedKb, int uptime)
{
    return QStringLiteral("\n@@up\n%1.00 5.00\n@@load\n0.50 0.40 0.30 1/90 123\n@@stat\n"
                          "cpu %2 0 0 %7 0 0 0 0\ncpu0 %3 0 0 %8 0 0 0 0\ncpu1 %3 0 0 %8 0 0 0 0\n"
                          "@@mem\nMemTotal: 4000000 kB\nMemFree: %4 kB\nMemAvailable: %4 kB\nSwapTotal: 1000000 kB\n"
                          "SwapFree: 900000 kB\n@@df\nFilesystem 1024-blocks Used Available Capacity Mounted on\n"
                          "/dev/vda 1000000 %5 %6 50% /\n@@ps\n0 11 3000 S postgres\n0 22 2000 S nginx\nQV-STATS-END\n")
        .arg(uptime)
        .arg(busyTicks)
        .arg(busyTicks / 2)
        .arg(freeKb)
        .arg(diskUsedKb)
        .arg(1000000 - diskUsedKb)
        .arg(idleTicks)
        .arg(idleTicks / 2);
}

QLabel *labelEndingIn(QWidget *root, QChar end)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text().endsWith(end)) return label;
    return nullptr;
}

// Counts the widgets made while it lives: a widget made inside another tells its parent, and every
// block is made of several.
class WidgetsMade final : public QObject {
public:
    WidgetsMade() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType()) ++count;
        return false;
    }
};

// Once a pass has shown every part of the page, the next makes no widget and drops none, the open
// details included: the same widgets take the new figures.
TEST_F(StatsPanelScroll, ASampleBringsTheSameWidgetsToItsFigures)
{
    {
        WidgetsMade first;
        server.last().output(movingPass(1000, 9000, 3000000, 250000, 100));
        settle();
        ASSERT_GT(first.count, 0) << "the first figures make the disk row and the legend";
    }
    server.last().output(movingPass(2000, 10000, 2000000, 500000, 105));
    settle();
    ASSERT_EQ(model->phase(), StatsPhase::ready);
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("stats-page"));
    ASSERT_TRUE(scroll);
    QList<QPointer<QWidget>> held;
    const QList<QWidget *> before = scroll->widget()->findChildren<QWidget *>();
    for (QWidget *w : before) held.append(w);
    QWidget *disk = panel->findChild<QWidget *>(QStringLiteral("stats-disk-/"));
    auto *cpu = panel->findChild<QLabel *>(QStringLiteral("stats-cpu-value"));
    auto *uptime = panel->findChild<QLabel *>(QStringLiteral("stats-uptime"));
    auto *memory = panel->findChild<QWidget *>(QStringLiteral("stats-memory"));
    auto *cores = panel->findChild<QWidget *>(QStringLiteral("stats-cores"));
    ASSERT_TRUE(disk && cpu && uptime && memory && cores);
    ASSERT_TRUE(cores->isVisibleTo(scroll->widget()));
    QLabel *share = labelEndingIn(disk, QLatin1Char('%'));
    ASSERT_TRUE(share);
    EXPECT_EQ(share->text(), pct(0.5));
    const QString cpuBefore = cpu->text();
    const QString uptimeBefore = uptime->text();
    QStringList memoryBefore;
    for (QLabel *label : memory->findChildren<QLabel *>()) memoryBefore << label->text();

    WidgetsMade made;
    server.last().output(movingPass(6000, 11000, 1000000, 900000, 200));
    settle();
    EXPECT_EQ(made.count, 0) << "the sample made no widget, not even off the page";

    for (const QPointer<QWidget> &w : held) EXPECT_TRUE(w) << "no widget of the page went";
    const QList<QWidget *> after = scroll->widget()->findChildren<QWidget *>();
    EXPECT_EQ(QSet<QWidget *>(after.begin(), after.end()), QSet<QWidget *>(before.begin(), before.end()))
        << "no widget was made";
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("stats-cpu-value")), cpu);
    EXPECT_NE(cpu->text(), cpuBefore);
    EXPECT_EQ(share->text(), pct(0.9));
    EXPECT_EQ(share->palette().color(QPalette::WindowText), StatsLook::make(false, panel).danger);
    EXPECT_NE(uptime->text(), uptimeBefore);
    QStringList memoryAfter;
    for (QLabel *label : memory->findChildren<QLabel *>()) memoryAfter << label->text();
    EXPECT_NE(memoryAfter, memoryBefore);
}

INSTANTIATE_TEST_SUITE_P(Details, StatsPanelWidth,
                         ::testing::Values(PanelCase{"closed", false}, PanelCase{"open", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
