// The stats panel over the real core library and a throw-away sshd, offscreen: waiting, then
// ready with the server's own figures and its details; failed for a host that cannot sign in;
// unsupported for a login whose `uname` names another system. Screenshots of each state, dark and
// light, go to the build tree.

#include "app/kit/KitText.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/ServerStatsPanel.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/kit/Ws.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AnimationsEnded.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace stats;
using testing_support::awaitTask;

namespace {

QString shotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root)) texts.append(label->text());
    return texts;
}

class StatsPanelLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qv::test::TestSshd::Options plain;
        plain.passwordUser = false;
        _sshd = std::make_unique<qv::test::TestSshd>(plain);
        _sshd->start();
        // A login whose uname names a system the scripts do not cover.
        _fakeBin = std::make_unique<QTemporaryDir>();
        QFile uname(_fakeBin->filePath(QStringLiteral("uname")));
        uname.open(QIODevice::WriteOnly);
        uname.write("#!/bin/sh\necho SunOS\n");
        uname.close();
        uname.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        qv::test::TestSshd::Options other = plain;
        other.userEnv = {"PATH=" + _fakeBin->path().toStdString() + ":/usr/sbin:/usr/bin:/sbin:/bin"};
        _otherSshd = std::make_unique<qv::test::TestSshd>(other);
        _otherSshd->start();
        // A login whose df also lists a file system on a long mount point.
        _longBin = std::make_unique<QTemporaryDir>();
        QFile df(_longBin->filePath(QStringLiteral("df")));
        df.open(QIODevice::WriteOnly);
        df.write("#!/bin/sh\n/bin/df \"$@\"\necho '/dev/qvlong 99999999999 52428800 99947571199 1% " +
                 QByteArray(kLongMount) + "'\n");
        df.close();
        df.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        qv::test::TestSshd::Options longMount = plain;
        longMount.userEnv = {"PATH=" + _longBin->path().toStdString() + ":/usr/sbin:/usr/bin:/sbin:/bin"};
        _longSshd = std::make_unique<qv::test::TestSshd>(longMount);
        _longSshd->start();
        // One controller for the suite: a run a closed panel cancelled may still ask for the
        // server's key after its test, and must find the controller that started it.
        _data = std::make_unique<vault::AppData>();
        _c = std::make_unique<app::AppController>(*_data);
    }
    static void TearDownTestSuite()
    {
        _c.reset();
        _data.reset();
        _sshd.reset();
        _otherSshd.reset();
        _longSshd.reset();
        _fakeBin.reset();
        _longBin.reset();
    }

    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        c.setAsker(asker);
        ServerStatsPanel::moreOpen() = false;
    }
    void TearDown() override
    {
        window.reset();
        kit::applyAppearance(kit::Brightness::dark);
    }

    ServerStatsPanel *open(std::shared_ptr<vault::Host> host, bool phone = false)
    {
        window = std::make_unique<QWidget>();
        // A phone's screen, or the room the desktop side panel gives its page (its 320 less its
        // margins).
        if (phone) window->resize(390, 844);
        else window->resize(299, 760);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new ServerStatsPanel(ServerStatsModel::of(c, host), QStringLiteral("en"), phone);
        layout->addWidget(panel);
        window->show();
        return panel;
    }

    void shoot(const QString &name)
    {
        for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(brightness);
            for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                       : QStringLiteral("-light.png");
            EXPECT_TRUE(window->grab().save(shotPath(name + suffix)));
        }
        kit::applyAppearance(kit::Brightness::dark);
    }

    // The phone look in a phone frame of each brightness, on the phone's page colour; the panel
    // takes the frame's colours when it builds again, which the next reading brings.
    void shootPhone(const QString &name, ServerStatsPanel *panel, bool waitForReading = true)
    {
        for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            const bool dark = brightness == kit::Brightness::dark;
            kit::applyAppearance(brightness);
            mobile::Ws::setBrightness(window.get(), brightness);
            QPalette palette = window->palette();
            palette.setColor(QPalette::Window, mobile::Ws::page.on(dark));
            window->setPalette(palette);
            window->setAutoFillBackground(true);
            if (waitForReading) {
                QSignalSpy built(&panel->model(), &ServerStatsModel::changed);
                EXPECT_TRUE(built.wait(10000));
            }
            for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
            EXPECT_TRUE(window->grab().save(
                shotPath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
        }
        kit::applyAppearance(kit::Brightness::dark);
    }

    static constexpr const char *kLongMount = "/srv/exports/projects/archive/2026/quarterly-reports/final";
    static inline std::unique_ptr<qv::test::TestSshd> _sshd, _otherSshd, _longSshd;
    static inline std::unique_ptr<QTemporaryDir> _fakeBin, _longBin;
    static inline std::unique_ptr<vault::AppData> _data;
    static inline std::unique_ptr<app::AppController> _c;
    vault::AppData &data = *_data;
    app::AppController &c = *_c;
    static inline std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    std::unique_ptr<QWidget> window;
};

TEST_F(StatsPanelLive, WaitsThenShowsTheServersFiguresAndDetails)
{
    ServerStatsPanel *panel = open(qv::test::addLoopbackHost(data, *_sshd));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("stats-reading"))) << "waiting at first";
    EXPECT_TRUE(labelTexts(panel).contains(QStringLiteral("Reading the server")));
    shoot(QStringLiteral("stats-reading"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().phase() == StatsPhase::ready; }, 20000))
        << "problem: " << panel->model().problem().value_or(QString()).toStdString();
    // The second pass brings the CPU share and the rates.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().stats().cpuBusy.has_value(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("stats-page")); }, 2000));
    // The panel shows it once it has built again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *value = panel->findChild<QLabel *>(QStringLiteral("stats-cpu-value"));
            return value && value->text().endsWith(QLatin1Char('%'));
        },
        2000));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("stats-memory")));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("stats-disk-/")));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("stats-uptime")));
    EXPECT_FALSE(panel->model().processes()) << "the details are closed: no process lists";
    shoot(QStringLiteral("stats-ready"));

    // Show more: the details and, from the loop's next run, the processes.
    QWidget *more = panel->findChild<QWidget *>(QStringLiteral("stats-more"));
    ASSERT_TRUE(more);
    const auto loopBefore = panel->model().loopRunId();
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_TRUE(ServerStatsPanel::moreOpen());
    EXPECT_TRUE(panel->model().processes());
    EXPECT_NE(panel->model().loopRunId(), loopBefore) << "a new loop with the process lists";
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("stats-processes")); }, 20000));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("stats-group-system")));
    EXPECT_TRUE(labelTexts(panel).contains(QStringLiteral("Show less")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("stats-cores")); }, 20000));
    ASSERT_TRUE(testing_support::animationsEnded(*window)) << "the reveal ends before the picture";
    // Longer than the panel now, it scrolls; nothing is cut at the right by the scroll bar.
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("stats-page"));
    ASSERT_TRUE(scroll && scroll->widget());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width())
        << "the page is " << scroll->widget()->minimumSizeHint().width() << " wide at least";
    for (const QLabel *label : scroll->widget()->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(scroll->widget()) || label->text().isEmpty()) continue;
        const int right = label->mapTo(scroll->widget(), QPoint(label->width(), 0)).x();
        EXPECT_LE(right, scroll->viewport()->width()) << label->text().toStdString();
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
    }
    shoot(QStringLiteral("stats-details"));

    // A panel made later opens with the details open and lists processes from its start.
    window.reset();
    ServerStatsPanel *later = open(qv::test::addLoopbackHost(data, *_sshd, QStringLiteral("again")));
    EXPECT_TRUE(later->model().processes());
}

TEST_F(StatsPanelLive, AHostThatCannotSignInFailsWithItsReason)
{
    auto nobody = std::make_shared<vault::Host>();
    nobody->address = QStringLiteral("127.0.0.1");
    nobody->ssh.port = _sshd->port();
    data.hosts.push_back(nobody);
    ServerStatsPanel *panel = open(nobody);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("stats-error")); }, 20000));
    const QStringList texts = labelTexts(panel);
    EXPECT_TRUE(texts.contains(QStringLiteral("Could not connect to the server."))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("login"))) << "the run's own reason beneath";
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("stats-retry")));
    shoot(QStringLiteral("stats-failed"));
}

TEST_F(StatsPanelLive, ASystemTheScriptsDoNotCoverIsNamed)
{
    ServerStatsPanel *panel = open(qv::test::addLoopbackHost(data, *_otherSshd));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("stats-unsupported")); }, 20000));
    EXPECT_TRUE(labelTexts(panel).contains(QStringLiteral("Stats are not available for Solaris.")));
    EXPECT_FALSE(panel->model().loopRunId()) << "no loop runs";
    shoot(QStringLiteral("stats-unsupported"));
}

// The phone look: the larger figure, graph, insets and rows, over the same model; and a hidden
// panel stops its loop.
TEST_F(StatsPanelLive, ThePhoneLookShowsTheSameFiguresLarger)
{
    ServerStatsPanel *panel = open(qv::test::addLoopbackHost(data, *_sshd, QStringLiteral("phone")), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().stats().cpuBusy.has_value(); }, 20000))
        << "problem: " << panel->model().problem().value_or(QString()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *value = panel->findChild<QLabel *>(QStringLiteral("stats-cpu-value"));
            return value && value->text().endsWith(QLatin1Char('%'));
        },
        2000));
    const auto *figure = panel->findChild<QLabel *>(QStringLiteral("stats-cpu-value"));
    const auto *graph = panel->findChild<QWidget *>(QStringLiteral("stats-cpu-graph"));
    const auto *more = panel->findChild<QWidget *>(QStringLiteral("stats-more"));
    ASSERT_TRUE(figure && graph && more);
    EXPECT_EQ(figure->font().pixelSize() > 0 ? figure->font().pixelSize() : qRound(figure->font().pointSizeF()), 34);
    EXPECT_EQ(graph->height(), 64);
    EXPECT_EQ(more->height(), 44);
    // The side inset of the phone look.
    EXPECT_EQ(graph->mapTo(window.get(), QPoint(0, 0)).x(), 16);
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("stats-memory")));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("stats-disk-/")));
    shootPhone(QStringLiteral("stats-phone-ready"), panel);

    ASSERT_TRUE(panel->model().loopRunId());
    window->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->model().loopRunId(); }, 5000)) << "hidden: the loop stops";
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->model().loopRunId().has_value(); }, 5000)) << "shown again";
}

// A long mount point is cut with an ellipsis before the free figure, which stays whole; the full
// path is the row's tooltip.
TEST_F(StatsPanelLive, ALongMountPointIsCutBeforeTheFreeFigure)
{
    ServerStatsPanel *panel = open(qv::test::addLoopbackHost(data, *_longSshd, QStringLiteral("phone")), true);
    const QString mount = QString::fromLatin1(kLongMount);
    QWidget *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (row = panel->findChild<QWidget *>(QStringLiteral("stats-disk-") + mount)) != nullptr; }, 20000))
        << "problem: " << panel->model().problem().value_or(QString()).toStdString();
    for (const int width : {390, 820}) {
        SCOPED_TRACE(width);
        window->resize(width, 844);
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
        row = panel->findChild<QWidget *>(QStringLiteral("stats-disk-") + mount);
        ASSERT_TRUE(row);
        auto *name = row->findChild<kit::ElidedText *>(QStringLiteral("stats-disk-mount"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->toolTip(), mount);
        QLabel *free = nullptr;
        for (QLabel *label : row->findChildren<QLabel *>())
            if (label->text().endsWith(QStringLiteral(" free"))) free = label;
        ASSERT_TRUE(free);
        EXPECT_GE(free->width(), free->sizeHint().width()) << "the free figure is whole";
        EXPECT_LT(name->geometry().right(), free->geometry().left()) << "the path stops before it";
        if (name->width() < name->sizeHint().width())
            EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
        else EXPECT_EQ(name->shownText(), mount);
    }
    window->resize(390, 844);
    EXPECT_TRUE(panel->findChild<kit::ElidedText *>(QStringLiteral("stats-disk-mount")));
    shootPhone(QStringLiteral("stats-phone-long-mount"), panel);
    window->resize(820, 1180);
    shootPhone(QStringLiteral("stats-tablet-long-mount"), panel);
}

TEST_F(StatsPanelLive, ThePhoneLooksFailureHasATapSizedRetry)
{
    auto nobody = std::make_shared<vault::Host>();
    nobody->address = QStringLiteral("127.0.0.1");
    nobody->ssh.port = _sshd->port();
    data.hosts.push_back(nobody);
    ServerStatsPanel *panel = open(nobody, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("stats-error")); }, 20000));
    const auto *retry = panel->findChild<QWidget *>(QStringLiteral("stats-retry"));
    ASSERT_TRUE(retry);
    EXPECT_GE(retry->height(), 44);
    EXPECT_GE(retry->width(), 44);
    shootPhone(QStringLiteral("stats-phone-failed"), panel, false);
}

} // namespace
