// The history page of the phone terminal panel, over a real local shell through the core.

#include "mobile/connections/history/PanelHistoryPage.h"

#include "app/connections/service/HistoryActions.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "mobile/connections/history/PhoneHistoryPage.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/CodeLines.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/Ws.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/connections/tools/MemoryHistoryStore.h"
#include "tests/mobile/kit/PhoneTestSupport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace panel_history_test {

void panelHistorySettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Stands in for the panel sheet: counts closes, gives the default search field.
struct RecordingPanel final : mobile::TerminalPanelHost {
    int closes = 0;
    void close() override { ++closes; }
};

class PanelHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("QUORVANE_APP_SUPPORT", home.path().toUtf8());
        qputenv("HOME", home.path().toUtf8());
        qputenv("SHELL", "/bin/sh");
        qunsetenv("ENV");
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
        for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        panelHistorySettle();
        controller.reset();
        appdata::DevicePrefs::shared().commandHistory = true;
    }
    void add(const QString &command, const QString &server, const QString &label = QStringLiteral("Local Terminal"))
    {
        awaitTask(history->add(command, server, label, {}, {}, true));
        clock = clock.addSecs(60);
    }
    // A local shell in a tab of its own, connected.
    std::shared_ptr<app::TerminalPane> localPane()
    {
        controller->openLocal();
        auto pane = controller->tabs().back()->pane().shared_from_this();
        EXPECT_TRUE(spinUntil([&] { return pane->session().state() == terminal::SessionState::connected; }, 10000));
        return pane;
    }
    mobile::PanelHistoryPage &show(const std::shared_ptr<app::TerminalPane> &pane,
                                   kit::Brightness brightness = kit::Brightness::dark)
    {
        window = std::make_unique<QWidget>();
        window->resize(390, 700);
        mobile::Ws::setBrightness(window.get(), brightness);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new mobile::PhoneNavigator;
        page = new mobile::PanelHistoryPage(*controller, pane, panel);
        navigator->push(page);
        column->addWidget(navigator);
        window->show();
        panelHistorySettle();
        return *page;
    }
    QWidget *find(const QString &key) const
    {
        for (auto *w : window->findChildren<QWidget *>(key))
            if (w->isVisibleTo(window.get())) return w;
        return nullptr;
    }
    void click(QWidget *w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        panelHistorySettle();
    }
    mobile::ActionSheet *sheet() const
    {
        for (auto *s : window->findChildren<mobile::ActionSheet *>())
            if (s->isVisibleTo(window.get())) return s;
        return nullptr;
    }
    QStringList sheetKeys() const
    {
        QStringList keys;
        if (auto *s = sheet())
            for (auto *row : s->rows()) keys << row->action().key;
        return keys;
    }
    void choose(const QString &key)
    {
        ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }, 5000)) << key.toStdString();
        for (auto *row : sheet()->rows())
            if (row->action().key == key) return click(row);
        FAIL() << key.toStdString();
    }
    mobile::TextAlert *textAlert() const
    {
        for (auto *a : window->findChildren<mobile::TextAlert *>())
            if (a->isVisibleTo(window.get())) return a;
        return nullptr;
    }
    QString toastText() const
    {
        const auto *toast = mobile::PhoneToast::current(window.get());
        return toast ? toast->request().text : QString();
    }
    QString file(const char *name) const { return home.filePath(QString::fromLatin1(name)); }

    QTemporaryDir home;
    qv::test::MemoryHistoryStore memory;
    vault::AppData data;
    std::shared_ptr<vault::Host> web;
    std::unique_ptr<app::AppController> controller;
    app::CommandHistory *history = nullptr;
    QDateTime clock = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    RecordingPanel panel;
    std::unique_ptr<QWidget> window;
    mobile::PhoneNavigator *navigator = nullptr;
    mobile::PanelHistoryPage *page = nullptr;
};

TEST_F(PanelHistory, ATapPutsTheCommandOnTheLocalShellsLineAndRunRunsIt)
{
    HapticLog haptics;
    const auto pane = localPane();
    const QString onLine = QStringLiteral("echo tapped > ") + file("tapped");
    add(QStringLiteral("uptime"), web->id, QStringLiteral("web-1"));
    add(QStringLiteral("echo ran > ") + file("ran"), QStringLiteral("local"));
    add(onLine, QStringLiteral("local"));
    show(pane);

    // The local shell's commands only, newest first, keyed by position.
    EXPECT_EQ(page->serverId(), QStringLiteral("local"));
    ASSERT_EQ(page->rows().size(), 2u);
    EXPECT_EQ(page->rows()[0].command, onLine);
    ASSERT_TRUE(find(QStringLiteral("tools-history-1")));
    EXPECT_FALSE(find(QStringLiteral("tools-history-2")));

    // A tap: the light haptic, the panel closes, the command waits on the line without Return.
    click(find(QStringLiteral("tools-history-0")));
    EXPECT_EQ(panel.closes, 1);
    EXPECT_EQ(haptics.played, std::vector{mobile::HapticKind::light});
    EXPECT_FALSE(QFile::exists(file("tapped")));
    pane->session().writeText(QStringLiteral("\r"));
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(file("tapped")); }, 10000));

    // Run from the hold menu: closes the panel, then the shell runs the line.
    haptics.played.clear();
    const app::HistoryEntry ran = page->rows()[1];
    auto menu = page->menu(ran);
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }, 5000));
    EXPECT_EQ(haptics.played.front(), mobile::HapticKind::medium);
    EXPECT_EQ(sheetKeys(),
              (QStringList{QStringLiteral("tools-history-menu-run"), QStringLiteral("tools-history-menu-copy"),
                           QStringLiteral("tools-history-menu-save"), QStringLiteral("tools-history-menu-delete")}));
    EXPECT_TRUE(sheet()->rows().back()->action().danger);
    choose(QStringLiteral("tools-history-menu-run"));
    awaitTask(std::move(menu));
    EXPECT_EQ(panel.closes, 2);
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(file("ran")); }, 10000));

    // A pane that stopped being connected takes nothing; the panel closes all the same.
    const QString late = QStringLiteral("echo late > ") + file("late");
    add(late, QStringLiteral("local"));
    panelHistorySettle();
    const app::HistoryEntry lateEntry = page->rows()[0];
    ASSERT_EQ(lateEntry.command, late);
    controller->closeTab(controller->tabs().back().get());
    panelHistorySettle();
    page->insert(lateEntry);
    EXPECT_EQ(panel.closes, 3);
    EXPECT_TRUE(pane->session().typedLine().isEmpty());
}

TEST_F(PanelHistory, CopySaveDeleteAndAllHistory)
{
    HapticLog haptics;
    add(QStringLiteral("ls -la /var/log"), web->id, QStringLiteral("web-1"));
    add(QStringLiteral("sudo systemctl restart nginx"), web->id, QStringLiteral("web-1"));
    const auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("web")), web);
    show(pane);
    ASSERT_EQ(page->rows().size(), 2u);

    // A press held on a row opens its menu, titled with the command; the release is no tap.
    {
        ManualTimers clock;
        QWidget *row = find(QStringLiteral("tools-history-0"));
        ASSERT_TRUE(row);
        QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
        clock.advance(std::chrono::milliseconds(450));
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
        panelHistorySettle();
        ASSERT_TRUE(sheet());
        EXPECT_EQ(panel.closes, 0);
        EXPECT_EQ(haptics.played.front(), mobile::HapticKind::medium);
        choose(QStringLiteral("tools-history-menu-copy"));
        panelHistorySettle();
    }
    // Copy: clipboard, success haptic, toast.
    ASSERT_FALSE(sheet());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sudo systemctl restart nginx"));
    EXPECT_EQ(haptics.played.back(), mobile::HapticKind::success);
    EXPECT_EQ(toastText(), QStringLiteral("Copied"));
    EXPECT_EQ(panel.closes, 0);

    // Save with a blank name: the suggested name. While the vault takes no writes the page says
    // so, and the saved command stays in the data for the next save.
    const auto save = [&](const QString &name) {
        auto task = page->menu(page->rows()[0]);
        choose(QStringLiteral("tools-history-menu-save"));
        mobile::TextAlert *alert = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (alert = textAlert()) != nullptr; }, 5000));
        EXPECT_EQ(alert->field()->text(), QStringLiteral("sudo systemctl restart"));
        alert->field()->setText(name);
        click(find(QStringLiteral("alert-accept")));
        awaitTask(std::move(task));
    };
    awaitTask(data.pauseWrites());
    save(QStringLiteral("   "));
    ASSERT_EQ(data.snippets.size(), 1u);
    EXPECT_EQ(data.snippets.back()->label, QStringLiteral("sudo systemctl restart"));
    EXPECT_EQ(data.snippets.back()->script, QStringLiteral("sudo systemctl restart nginx"));
    EXPECT_EQ(toastText(), QStringLiteral("Changes not saved"));
    awaitTask(data.resumeWrites());
    save(QStringLiteral("Restart web"));
    ASSERT_EQ(data.snippets.size(), 2u);
    EXPECT_EQ(data.snippets.back()->label, QStringLiteral("Restart web"));
    EXPECT_EQ(toastText(), QStringLiteral("Saved in Commands"));

    // Delete asks nothing; the row goes at once.
    auto remove = page->menu(page->rows()[0]);
    choose(QStringLiteral("tools-history-menu-delete"));
    awaitTask(std::move(remove));
    panelHistorySettle();
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_EQ(page->rows()[0].command, QStringLiteral("ls -la /var/log"));

    // A dismissed menu does nothing.
    auto dismissed = page->menu(page->rows()[0]);
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }, 5000));
    sheet()->close();
    awaitTask(std::move(dismissed));
    EXPECT_EQ(page->rows().size(), 1u);

    // "All history" opens the whole history inside the panel's navigator.
    click(find(QStringLiteral("tools-history-all")));
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(qobject_cast<mobile::PhoneHistoryPage *>(navigator->top()));
    // Its back control leads to the panel's history again.
    panelHistorySettle();
    QWidget *back = find(QStringLiteral("nav-back"));
    ASSERT_TRUE(back) << "the whole history has a way back";
    click(back);
    ASSERT_TRUE(spinUntil([&] { return navigator->depth() == 1; }, 5000));
    EXPECT_EQ(navigator->top(), page);
}

TEST_F(PanelHistory, SearchAndEmptyTexts)
{
    add(QStringLiteral("Deploy --prod"), web->id, QStringLiteral("web-1"));
    add(QStringLiteral("git status"), web->id, QStringLiteral("web-1"));
    const auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("web")), web);
    show(pane);
    auto *field = qobject_cast<QLineEdit *>(find(QStringLiteral("tools-history-search")));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search commands"));
    const struct {
        const char *name;
        QString query;
        bool keep;
        QStringList rows;
        QString empty;
    } cases[] = {
        {"a case-blind match of the command", QStringLiteral(" deploy "), true, {QStringLiteral("Deploy --prod")}, {}},
        {"the host label matches every row",
         QStringLiteral("WEB-1"),
         true,
         {QStringLiteral("git status"), QStringLiteral("Deploy --prod")},
         {}},
        {"blanks count as no query",
         QStringLiteral("   "),
         true,
         {QStringLiteral("git status"), QStringLiteral("Deploy --prod")},
         {}},
        {"nothing matches", QStringLiteral("zzz"), true, {}, QStringLiteral("Nothing matches.")},
    };
    for (const auto &c : cases) {
        appdata::DevicePrefs::shared().commandHistory = c.keep;
        field->setText(c.query);
        panelHistorySettle();
        QStringList rows;
        for (const auto &entry : page->rows()) rows << entry.command;
        EXPECT_EQ(rows, c.rows) << c.name;
        const auto *empty = find(QStringLiteral("tools-history-empty"));
        EXPECT_EQ(empty != nullptr, !c.empty.isEmpty()) << c.name;
        if (!c.empty.isEmpty()) {
            EXPECT_EQ(page->emptyText(), c.empty) << c.name;
        }
        EXPECT_TRUE(find(QStringLiteral("tools-history-all"))) << c.name;
    }

    // A server without commands: the text follows the history setting.
    const auto other = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("db")),
                                                           nullptr);
    show(other);
    EXPECT_EQ(page->serverId(), QStringLiteral("local"));
    EXPECT_EQ(page->emptyText(), QStringLiteral("No commands for this server yet."));
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.commandHistory = false; });
    panelHistorySettle();
    EXPECT_EQ(page->emptyText(), QStringLiteral("Command history is off"));
    EXPECT_TRUE(find(QStringLiteral("tools-history-all")));
}

// A command run while the panel is open comes in at the top: the rows already shown keep their
// widgets and take the keys of their new places. While a press is held on a row, the rows stay
// where they are until it lets go, so the release taps the row pressed.
TEST_F(PanelHistory, ACommandComingInKeepsTheOtherRowsWidgets)
{
    add(QStringLiteral("df -h"), web->id, QStringLiteral("web-1"));
    add(QStringLiteral("uptime"), web->id, QStringLiteral("web-1"));
    const auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("web")), web);
    show(pane);
    const QPointer<QWidget> newest = find(QStringLiteral("tools-history-0"));
    const QPointer<QWidget> oldest = find(QStringLiteral("tools-history-1"));
    ASSERT_TRUE(newest && oldest);

    add(QStringLiteral("free -m"), web->id, QStringLiteral("web-1"));
    panelHistorySettle();
    ASSERT_EQ(page->rows().size(), 3u);
    EXPECT_EQ(page->rows()[0].command, QStringLiteral("free -m"));
    EXPECT_EQ(find(QStringLiteral("tools-history-1")), newest.data());
    EXPECT_EQ(find(QStringLiteral("tools-history-2")), oldest.data());
    ASSERT_TRUE(find(QStringLiteral("tools-history-0")));

    QTest::mousePress(oldest, Qt::LeftButton, {}, oldest->rect().center());
    add(QStringLiteral("who"), web->id, QStringLiteral("web-1"));
    panelHistorySettle();
    ASSERT_TRUE(oldest);
    EXPECT_EQ(find(QStringLiteral("tools-history-2")), oldest.data()) << "held rows stay in their places";
    EXPECT_FALSE(find(QStringLiteral("tools-history-3")));
    QTest::mouseRelease(oldest, Qt::LeftButton, {}, oldest->rect().center());
    panelHistorySettle();
    EXPECT_EQ(panel.closes, 1) << "the release taps the row pressed";
    EXPECT_EQ(find(QStringLiteral("tools-history-3")), oldest.data()) << "then the new row comes";
}

// A line read from a server's shell history shows without the escapes, controls and bidi marks
// in it; what is kept, inserted and copied is the line as it was.
TEST_F(PanelHistory, ARowShowsTheCommandWithoutTheServersControls)
{
    const QString line = QStringLiteral("echo \x1b[31mred\x1b[0m\u202e\x07 done");
    add(line, web->id, QStringLiteral("web-1"));
    const auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("web")), web);
    show(pane);
    auto *code = dynamic_cast<mobile::CodeLines *>(find(QStringLiteral("tools-history-command")));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->shownLines(code->width()), QStringList{QStringLiteral("echo red done")});
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_EQ(page->rows()[0].command, line);
}

TEST_F(PanelHistory, ScreenshotsDarkAndLight)
{
    add(QStringLiteral("sudo systemctl restart nginx && journalctl -u nginx --since '10 minutes ago' --no-pager"),
        web->id, QStringLiteral("web-1"));
    add(QStringLiteral("tail -f /var/log/syslog"), web->id, QStringLiteral("web-1"));
    add(QStringLiteral("df -h"), web->id, QStringLiteral("web-1"));
    const auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("web")), web);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        show(pane, brightness);
        const QString name = brightness == kit::Brightness::dark ? QStringLiteral("panel-history-dark.png")
                                                                 : QStringLiteral("panel-history-light.png");
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name)));
        // The lines are readable in the panel, under the search field.
        auto *search = window->findChild<QWidget *>(QStringLiteral("tools-history-search"));
        EXPECT_TRUE(qv::test::inside(window.get(), search)) << name.toStdString();
        const QList<QWidget *> lines = window->findChildren<QWidget *>(QStringLiteral("tools-history-command"));
        ASSERT_EQ(lines.size(), 3);
        for (QWidget *line : lines) {
            EXPECT_TRUE(qv::test::legible(shot, window.get(), line)) << name.toStdString();
            EXPECT_TRUE(qv::test::apart(window.get(), search, line)) << name.toStdString();
        }
    }
}

} // namespace panel_history_test
