// The phone command history page.

#include "mobile/connections/history/PhoneHistoryPage.h"

#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/Ws.h"
#include "tests/app/connections/tools/MemoryHistoryStore.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testing_support::awaitTask;

namespace {

void phoneHistorySettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

class PhoneHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        appdata::DevicePrefs::shared().commandHistory = true;
        web = std::make_shared<vault::Host>();
        web->label = QStringLiteral("web-1");
        data.hosts.push_back(web);
        controller = std::make_unique<app::AppController>(data);
        history = new app::CommandHistory(memory.store(), QStringLiteral("/unused"), controller.get());
        history->now = [this] { return clock; };
    }
    void TearDown() override
    {
        window.reset();
        controller.reset();
        appdata::DevicePrefs::shared().commandHistory = true;
    }
    void run(const QString &command, const QString &server, int times = 1)
    {
        for (int i = 0; i < times; ++i) awaitTask(history->add(command, server, QStringLiteral("label"), {}, {}, true));
        clock = clock.addSecs(60);
    }
    mobile::PhoneHistoryPage &show()
    {
        window = std::make_unique<QWidget>();
        window->resize(390, 760);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new mobile::PhoneHistoryPage(*controller);
        column->addWidget(page);
        window->show();
        phoneHistorySettle();
        return *page;
    }
    template<class W> W *visible(const QString &key) const
    {
        for (auto *w : page->findChildren<W *>(key))
            if (w->isVisibleTo(page)) return w;
        return nullptr;
    }

    QTemporaryDir support;
    qv::test::MemoryHistoryStore memory;
    vault::AppData data;
    std::shared_ptr<vault::Host> web;
    std::unique_ptr<app::AppController> controller;
    app::CommandHistory *history = nullptr;
    QDateTime clock = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    std::unique_ptr<QWidget> window;
    mobile::PhoneHistoryPage *page = nullptr;
};

TEST_F(PhoneHistory, FilterSearchAndRowLinesFollowTheServers)
{
    run(QStringLiteral("uptime"), web->id, 3);
    show();
    // One server: no filter button, but the search field.
    EXPECT_FALSE(visible<QWidget>(QStringLiteral("phone-history-filter")));
    EXPECT_TRUE(visible<QWidget>(QStringLiteral("phone-history-search")));
    run(QStringLiteral("git status"), QStringLiteral("local"));
    phoneHistorySettle();
    EXPECT_TRUE(visible<QWidget>(QStringLiteral("phone-history-filter")));
    ASSERT_EQ(page->rows().size(), 2u);
    EXPECT_TRUE(page->subtitle(page->rows()[1]).startsWith(QStringLiteral("web-1 · ")));
    EXPECT_TRUE(page->subtitle(page->rows()[1]).endsWith(QStringLiteral(" · 3 times")));
    EXPECT_TRUE(page->subtitle(page->rows()[0]).startsWith(QStringLiteral("Local terminal · ")));
    // The button says "Server" beside its icon, whose ring is filled while a server is chosen.
    auto *filter = visible<QAbstractButton>(QStringLiteral("phone-history-filter"));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->text(), QStringLiteral("Server"));
    const auto ringFilled = [&] {
        const QImage image = filter->grab().toImage();
        // Inside the ring, above the glyph: the accent only when the ring is full.
        const QPointF inside(12, filter->height() / 2.0 - 9);
        return image.pixelColor((inside * image.devicePixelRatio()).toPoint()) == mobile::Ws::accent.resolve(filter);
    };
    EXPECT_FALSE(ringFilled());
    // With a server chosen, the line leaves the name out.
    page->chooseServer(web->id);
    EXPECT_TRUE(ringFilled());
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_FALSE(page->subtitle(page->rows()[0]).contains(QStringLiteral("web-1")));
    // Clearing that server falls back to all servers.
    awaitTask(history->clear(web->id));
    phoneHistorySettle();
    EXPECT_FALSE(page->chosenServer());
    EXPECT_FALSE(ringFilled());
    EXPECT_EQ(history->entries().size(), 1u);
    page->setSearch(QStringLiteral("  zzz "));
    phoneHistorySettle();
    EXPECT_TRUE(visible<QWidget>(QStringLiteral("phone-history-empty-search")));
}

// A line read from a server's shell history shows without the escapes, controls and bidi marks
// in it; the kept line is as it was.
TEST_F(PhoneHistory, RowsShowTheCommandWithoutTheServersControls)
{
    const QString line = QStringLiteral("echo \x1b[31mred\x1b[0m\u202e\x07 done");
    run(line, web->id);
    show();
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_EQ(page->rows()[0].command, line);
    QStringList shown;
    for (auto *label : page->findChildren<QLabel *>()) shown << label->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("echo red done"))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.contains(line));
}

// A row swiped open stays while commands are recorded; its Delete removes its own command and the
// list then follows. Its Delete on a command cleared meanwhile removes nothing else.
TEST_F(PhoneHistory, ARowSwipedOpenStaysWhileCommandsComeAndDeletesItsOwn)
{
    // Rows open and shut at once, so a tap's shut and its rebuild come in the same turns.
    struct Reduced {
        Reduced() { kit::Motion::setReduced(true); }
        ~Reduced() { kit::Motion::setReduced(false); }
    } reduced;
    run(QStringLiteral("uptime"), web->id);
    show();
    const auto swipeOpen = [&]() -> QPointer<mobile::SwipeRow> {
        const auto rows = page->findChildren<mobile::SwipeRow *>();
        if (rows.size() != 1) return nullptr;
        rows[0]->dragStart();
        rows[0]->dragUpdate(-200);
        rows[0]->dragEnd(0);
        phoneHistorySettle();
        return rows[0];
    };
    const auto stays = [&](const QPointer<mobile::SwipeRow> &row) {
        return row && row->isVisibleTo(page) && row->value() > 0;
    };
    const auto commands = [&] {
        QStringList shown;
        for (const auto &entry : page->rows()) shown << entry.command;
        return shown;
    };
    QPointer<mobile::SwipeRow> row = swipeOpen();
    ASSERT_TRUE(stays(row));
    run(QStringLiteral("df -h"), web->id);
    phoneHistorySettle();
    ASSERT_TRUE(stays(row)) << "the open row was rebuilt away";
    EXPECT_EQ(page->findChildren<mobile::SwipeRow *>().size(), 1) << "the list waits for the row to shut";
    static_cast<QAbstractButton *>(row->actionButtons()[0])->click();
    phoneHistorySettle();
    ASSERT_EQ(history->entries().size(), 1u);
    EXPECT_EQ(history->entries()[0].command, QStringLiteral("df -h"));
    EXPECT_EQ(commands(), QStringList{QStringLiteral("df -h")});

    // Cleared, then recorded again, while open: Delete finds nothing of its own to remove.
    row = swipeOpen();
    ASSERT_TRUE(stays(row));
    awaitTask(history->clear(web->id));
    run(QStringLiteral("whoami"), web->id);
    phoneHistorySettle();
    ASSERT_TRUE(stays(row)) << "the open row was rebuilt away";
    static_cast<QAbstractButton *>(row->actionButtons()[0])->click();
    phoneHistorySettle();
    EXPECT_EQ(commands(), QStringList{QStringLiteral("whoami")});
}

TEST_F(PhoneHistory, OffStates)
{
    appdata::DevicePrefs::shared().commandHistory = false;
    show();
    EXPECT_TRUE(visible<QWidget>(QStringLiteral("phone-history-empty-off")));
    EXPECT_FALSE(visible<QWidget>(QStringLiteral("phone-history-keep")));
    run(QStringLiteral("uptime"), web->id);
    phoneHistorySettle();
    EXPECT_TRUE(visible<QWidget>(QStringLiteral("phone-history-off-row")));
    EXPECT_TRUE(visible<QWidget>(QStringLiteral("phone-history-keep")));
    visible<QPushButton>(QStringLiteral("phone-history-off-row"))->click();
    phoneHistorySettle();
    EXPECT_TRUE(appdata::DevicePrefs::shared().commandHistory);
    EXPECT_FALSE(visible<QWidget>(QStringLiteral("phone-history-off-row")));
}

TEST_F(PhoneHistory, ScreenshotsDarkAndLight)
{
    run(QStringLiteral("sudo systemctl restart nginx"), web->id);
    run(QStringLiteral("tail -f /var/log/syslog"), web->id, 4);
    run(QStringLiteral("git status"), QStringLiteral("local"));
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        window = std::make_unique<QWidget>();
        window->resize(390, 760);
        mobile::Ws::setBrightness(window.get(), brightness);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new mobile::PhoneHistoryPage(*controller);
        column->addWidget(page);
        window->show();
        phoneHistorySettle();
        page->refresh();
        phoneHistorySettle();
        const QString name = brightness == kit::Brightness::dark ? QStringLiteral("phone-history-dark.png")
                                                                 : QStringLiteral("phone-history-light.png");
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name)));
        // The lines are readable, and the filter and search stand in the window apart.
        EXPECT_TRUE(qv::test::apart(window.get(), window->findChild<QWidget *>(QStringLiteral("phone-history-filter")),
                                    window->findChild<QWidget *>(QStringLiteral("phone-history-search"))))
            << name.toStdString();
        for (const QString &line : {QStringLiteral("sudo systemctl restart nginx"), QStringLiteral("git status")})
            EXPECT_TRUE(qv::test::legible(shot, window.get(), qv::test::withText(window.get(), line)))
                << line.toStdString() << name.toStdString();
        // A server chosen: the filter's ring is filled.
        page->chooseServer(web->id);
        phoneHistorySettle();
        EXPECT_TRUE(qv::test::savedReadable(
            window.get(),
            QDir(QStringLiteral(QV_TEST_OUTPUT_DIR))
                .filePath(QString(name).replace(QStringLiteral("history"), QStringLiteral("history-server")))));
        window.reset();
    }
}

} // namespace
