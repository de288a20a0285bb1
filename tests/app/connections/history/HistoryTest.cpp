// The command history page and the actions on one history entry.

#include "app/connections/history/ConnectionDetails.h"
#include "app/connections/history/FocusedPane.h"
#include "app/connections/history/HistoryPage.h"
#include "app/connections/history/HistoryPicker.h"
#include "app/connections/history/RecentConnectionsPage.h"
#include "app/connections/history/SideHistoryPage.h"
#include "app/connections/service/HistoryActions.h"
#include "app/connections/service/HistoryTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/PaneGrid.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Terminal.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/Snippet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/TextBlock.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/connections/tools/MemoryHistoryStore.h"
#include "tests/app/kit/IconTints.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

using namespace connhistory;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

void initCore()
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
}

// Answers the questions before input and keeps what was asked.
class RecordingAsker final : public app::ConnectAsker {
public:
    bool answer = false;
    QStringList titles;
    QList<QStringList> lines;
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return false; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString title, QString, QStringList l, QString) override
    {
        titles << title;
        lines << l;
        co_return answer;
    }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

struct PrefsReset {
    PrefsReset() { reset(); }
    ~PrefsReset() { reset(); }
    static void reset()
    {
        appdata::DevicePrefs::shared().commandHistory = true;
        appdata::DevicePrefs::shared().suggestions = true;
    }
};

// --- names and lines ---

TEST(HistoryActions, CommandNamesAreTheFirstThreeWordsWithinFortyCharacters)
{
    const struct {
        QString command, name;
    } cases[] = {
        {QStringLiteral("  git   log  --oneline   -5 "), QStringLiteral("git log --oneline")},
        {QStringLiteral("uptime"), QStringLiteral("uptime")},
        {QString(60, QLatin1Char('a')), QString(40, QLatin1Char('a'))},
        {QString(), QString()},
        {QStringLiteral("\tsudo\tsystemctl restart nginx"), QStringLiteral("sudo systemctl restart")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HistoryActions::commandNameFrom(c.command), c.name) << c.command.toStdString();
}

TEST(HistoryActions, LinesWithControlCharactersAreNeverRun)
{
    const struct {
        const char *name;
        QString command;
        bool runnable;
    } cases[] = {
        {"plain", QStringLiteral("ls -la /srv"), true},
        {"unicode text", QStringLiteral("echo héllo wörld"), true},
        {"escape sequence", QStringLiteral("echo \x1b[201~; rm -rf ~"), false},
        {"carriage return inside", QStringLiteral("ls\rrm -rf ~"), false},
        {"line feed inside", QStringLiteral("ls\nreboot"), false},
        {"ctrl-c", QStringLiteral("ls\x03"), false},
        {"delete", QStringLiteral("ls\x7f"), false},
        {"C1 control", QStringLiteral("ls") + QChar(0x9b), false},
        {"right-to-left override", QStringLiteral("echo ") + QChar(0x202e) + QStringLiteral("txt.exe"), false},
        {"isolate", QStringLiteral("echo ") + QChar(0x2066) + QStringLiteral("x"), false},
        {"blank", QStringLiteral("   "), false},
    };
    for (const auto &c : cases) EXPECT_EQ(HistoryActions::runnable(c.command), c.runnable) << c.name;
}

TEST(HistoryTexts, EveryLanguageHasItsOwnTexts)
{
    const char *keys[] = {"commandHistory", "searchCommands", "clearTitle",      "importText",
                          "runNotTyped",    "controlRefused", "keepHistoryText", "insertHint"};
    const HistoryTexts en(QStringLiteral("en"));
    for (const char *language : {"es", "fr", "it"}) {
        const HistoryTexts texts{QString::fromLatin1(language)};
        for (const char *key : keys) EXPECT_NE(texts.t(key), en.t(key)) << language << " " << key;
        EXPECT_NE(texts.count("times", 5), en.count("times", 5)) << language;
    }
    EXPECT_EQ(en.count("times", 1), QStringLiteral("Once"));
    EXPECT_EQ(en.count("times", 5), QStringLiteral("5 times"));
}

// --- the page over a controller and an in-memory history ---

class HistoryScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        initCore();
        web = std::make_shared<vault::Host>();
        web->label = QStringLiteral("web-1");
        web->address = QStringLiteral("10.0.0.5");
        data.hosts.push_back(web);
        controller = std::make_unique<app::AppController>(data);
        history = new app::CommandHistory(memory.store(), QStringLiteral("/unused"), controller.get());
        history->now = [this] { return clock; };
    }
    void TearDown() override
    {
        window.reset();
        controller.reset();
    }

    void run(const QString &command, const QString &server, const QString &label, int times = 1, bool typed = true)
    {
        for (int i = 0; i < times; ++i) awaitTask(history->add(command, server, label, {}, {}, typed));
        clock = clock.addSecs(60);
    }
    void fill()
    {
        run(QStringLiteral("make deploy"), QStringLiteral("gone-host"), QStringLiteral("old-box"));
        run(QStringLiteral("htop"), QStringLiteral("local"), QStringLiteral("Local Terminal"), 1, false);
        run(QStringLiteral("git status"), QStringLiteral("local"), QStringLiteral("Local Terminal"));
        run(QStringLiteral("sudo systemctl restart nginx"), web->id, QStringLiteral("web-1"));
        run(QStringLiteral("ls -la /var/log"), web->id, QStringLiteral("web-1"), 5);
    }
    HistoryPage &show(QSize size = QSize(1100, 560))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new HistoryPage(*controller);
        column->addWidget(page);
        window->show();
        settle();
        return *page;
    }
    std::vector<kit::DenseRow *> rows() const
    {
        std::vector<kit::DenseRow *> out;
        for (auto *row : page->findChildren<kit::DenseRow *>(QStringLiteral("history-row")))
            if (!row->property("qv-deleted").toBool()) out.push_back(row);
        return out;
    }
    static QStringList cellTexts(QWidget *row)
    {
        QStringList out;
        for (auto *text : row->findChildren<kit::CellText *>()) out << text->text();
        return out;
    }
    QWidget *rowOf(const QString &command) const
    {
        for (auto *row : rows())
            if (cellTexts(row).contains(command)) return row;
        return nullptr;
    }
    template<class W> W *visible(const QString &key) const
    {
        for (auto *w : page->findChildren<W *>(key))
            if (w->isVisibleTo(page)) return w;
        return nullptr;
    }

    QTemporaryDir support;
    PrefsReset prefs;
    qv::test::MemoryHistoryStore memory;
    vault::AppData data;
    std::shared_ptr<vault::Host> web;
    std::unique_ptr<app::AppController> controller;
    app::CommandHistory *history = nullptr;
    QDateTime clock = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    std::unique_ptr<QWidget> window;
    HistoryPage *page = nullptr;
};

TEST_F(HistoryScreen, SearchAndServerFilterChooseTheRows)
{
    fill();
    show();
    const struct {
        const char *name;
        QString search;
        std::optional<QString> server;
        QStringList commands;
    } cases[] = {
        {"everything, newest first",
         {},
         std::nullopt,
         {QStringLiteral("ls -la /var/log"), QStringLiteral("sudo systemctl restart nginx"),
          QStringLiteral("git status"), QStringLiteral("htop"), QStringLiteral("make deploy")}},
        {"part of a server label lists its commands",
         QStringLiteral("web"),
         std::nullopt,
         {QStringLiteral("ls -la /var/log"), QStringLiteral("sudo systemctl restart nginx")}},
        {"spaces around the search change nothing",
         QStringLiteral("  GIT  "),
         std::nullopt,
         {QStringLiteral("git status")}},
        {"a chosen server", {}, QStringLiteral("local"), {QStringLiteral("git status"), QStringLiteral("htop")}},
        {"a chosen server and a search", QStringLiteral("h"), QStringLiteral("local"), {QStringLiteral("htop")}},
        {"nothing matches", QStringLiteral("zzz"), std::nullopt, {}},
    };
    for (const auto &c : cases) {
        page->chooseServer(c.server);
        page->setSearch(c.search);
        settle();
        QStringList shown;
        for (auto *row : rows()) shown << cellTexts(row).value(0);
        EXPECT_EQ(shown, c.commands) << c.name;
        EXPECT_EQ(visible<kit::EmptyState>(QStringLiteral("history-empty-search")) != nullptr, c.commands.isEmpty())
            << c.name;
    }
}

TEST_F(HistoryScreen, RowsNameTheirServerCountRunsAndEnableTheirActions)
{
    fill();
    show();
    const struct {
        QString command, server;
        bool severalTimes, runOn, marked;
    } cases[] = {
        {QStringLiteral("ls -la /var/log"), QStringLiteral("web-1"), true, true, false},
        {QStringLiteral("sudo systemctl restart nginx"), QStringLiteral("web-1"), false, true, false},
        {QStringLiteral("git status"), QStringLiteral("Local terminal"), false, true, false},
        {QStringLiteral("htop"), QStringLiteral("Local terminal"), false, true, true},
        {QStringLiteral("make deploy"), QStringLiteral("old-box"), false, false, false},
    };
    for (const auto &c : cases) {
        QWidget *row = rowOf(c.command);
        ASSERT_TRUE(row) << c.command.toStdString();
        const QStringList cells = cellTexts(row);
        EXPECT_EQ(cells.value(1), c.server) << c.command.toStdString();
        EXPECT_EQ(cells.value(2).endsWith(QStringLiteral(" · 5 times")), c.severalTimes) << c.command.toStdString();
        EXPECT_FALSE(!c.severalTimes && cells.value(2).contains(QStringLiteral("·"))) << c.command.toStdString();
        auto *runOn = row->findChild<kit::ButtonFrame *>(QStringLiteral("history-run-on"));
        ASSERT_TRUE(runOn);
        EXPECT_EQ(runOn->hasAction(), c.runOn) << c.command.toStdString();
        EXPECT_EQ(runOn->toolTip(), QStringLiteral("Run on ") + c.server);
        EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("history-not-typed")) != nullptr, c.marked)
            << c.command.toStdString();
        // Without a terminal that had focus, "Run here" waits for one.
        auto *here = row->findChild<kit::ButtonFrame *>(QStringLiteral("history-run-here"));
        EXPECT_FALSE(here->hasAction());
        EXPECT_EQ(here->toolTip(), QStringLiteral("Open a terminal to run it here"));
    }
}

TEST_F(HistoryScreen, EmptyStatesOffNoteAndButtonsFollowTheHistoryAndTheSetting)
{
    const struct {
        const char *name;
        bool entries, keep;
        const char *empty;
        bool offNote, import, search;
    } cases[] = {
        {"empty, kept", false, true, "history-empty", false, true, false},
        {"empty, off", false, false, "history-empty-off", false, false, false},
        {"entries, kept", true, true, nullptr, false, true, true},
        {"entries, off: note, table and no import", true, false, nullptr, true, false, true},
    };
    for (const auto &c : cases) {
        if (c.entries && history->entries().empty()) fill();
        appdata::DevicePrefs::shared().change([&](appdata::DevicePrefs &p) { p.commandHistory = c.keep; });
        show();
        if (c.empty) EXPECT_TRUE(visible<kit::EmptyState>(QString::fromLatin1(c.empty))) << c.name;
        else EXPECT_EQ(rows().size(), 5u) << c.name;
        EXPECT_EQ(visible<QWidget>(QStringLiteral("history-off-note")) != nullptr, c.offNote) << c.name;
        EXPECT_EQ(visible<QWidget>(QStringLiteral("history-import")) != nullptr, c.import) << c.name;
        EXPECT_EQ(visible<QWidget>(QStringLiteral("history-search")) != nullptr, c.search) << c.name;
        EXPECT_EQ(visible<QWidget>(QStringLiteral("history-clear")) != nullptr, c.entries) << c.name;
    }
    // The note's first words are bold: its label reads its own markup, not the tags as typed.
    auto *note = visible<QWidget>(QStringLiteral("history-off-note"));
    ASSERT_TRUE(note);
    auto *noteText = note->findChild<QLabel *>();
    ASSERT_TRUE(noteText);
    EXPECT_EQ(noteText->textFormat(), Qt::RichText);
    EXPECT_TRUE(noteText->text().startsWith(QStringLiteral("<b>")));
    EXPECT_TRUE(note->grab().save(outputPath(QStringLiteral("history-off-note.png"))));
    // "Turn on" keeps history again.
    auto *turnOn = visible<kit::ButtonFrame>(QStringLiteral("history-off-turn-on"));
    ASSERT_TRUE(turnOn);
    turnOn->click();
    settle();
    EXPECT_TRUE(appdata::DevicePrefs::shared().commandHistory);
    EXPECT_FALSE(visible<QWidget>(QStringLiteral("history-off-note")));
}

// This machine's histories of every shell, read by the real core and merged under the local
// terminal: each command keeps the time its shell wrote, shown as that date in its row.
TEST_F(HistoryScreen, ImportFromThisComputerKeepsEachShellsTimes)
{
    const QByteArray savedHome = qgetenv("HOME");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    const struct {
        const char *file, *text;
        QString command;
        qint64 seconds;
    } cases[] = {
        {".bash_history", "#1700000000\nls -la\n#1700003600\ngit log\n", QStringLiteral("ls -la"), 1700000000},
        {".bash_history", nullptr, QStringLiteral("git log"), 1700003600},
        {".zsh_history", ": 1700007200:3;make -j4\n", QStringLiteral("make -j4"), 1700007200},
        {".local/share/fish/fish_history", "- cmd: htop\n  when: 1700010800\n", QStringLiteral("htop"), 1700010800},
    };
    for (const auto &c : cases) {
        if (!c.text) continue;
        const QString path = home.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
    }
    show();
    auto *import = visible<kit::ButtonFrame>(QStringLiteral("history-import"));
    ASSERT_TRUE(import);
    QTest::mouseClick(import, Qt::LeftButton);
    QWidget *accept = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        accept = window->findChild<QWidget *>(QStringLiteral("ask-accept"));
        return accept && accept->isVisible();
    }));
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return history->entries({}, QStringLiteral("local")).size() == 4; }, 10000));
    qputenv("HOME", savedHome);
    settle();
    for (const auto &c : cases) {
        const QDateTime written = QDateTime::fromSecsSinceEpoch(c.seconds);
        const auto found = history->entries(c.command, QStringLiteral("local"));
        ASSERT_EQ(found.size(), 1u) << c.command.toStdString();
        EXPECT_EQ(found.front().time, written)
            << c.command.toStdString() << " at " << found.front().time.toString(Qt::ISODate).toStdString();
        QWidget *row = rowOf(c.command);
        ASSERT_TRUE(row) << c.command.toStdString();
        EXPECT_TRUE(cellTexts(row).value(2).startsWith(historyWhen(QStringLiteral("en"), written)))
            << cellTexts(row).join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(HistoryScreen, AChosenServerFallsBackToAllServersWhenItsLastCommandGoes)
{
    fill();
    show();
    page->chooseServer(web->id);
    settle();
    auto *chip = page->findChild<QWidget *>(QStringLiteral("history-server-chip"));
    ASSERT_TRUE(chip);
    EXPECT_TRUE(cellTexts(chip).isEmpty()); // the chip's name is an ElidedText of its own
    EXPECT_EQ(chip->findChild<kit::ElidedText *>()->text(), QStringLiteral("web-1"));
    for (const auto &entry : history->entries({}, web->id)) history->remove(entry);
    settle();
    EXPECT_FALSE(page->chosenServer().has_value());
    EXPECT_EQ(chip->findChild<kit::ElidedText *>()->text(), QStringLiteral("All servers"));
    // Clearing one server keeps the others'.
    awaitTask(history->clear(QStringLiteral("local")));
    settle();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(cellTexts(rows().front()).value(0), QStringLiteral("make deploy"));
}

TEST_F(HistoryScreen, SettingsPanelStaysOpenAcrossRebuildsAndItsSwitchesWriteTheSettings)
{
    fill();
    show();
    kit::Motion::setReduced(true);
    page->toggleSettings();
    settle();
    ASSERT_TRUE(page->frame()->inspector());
    history->remove(history->entries().front());
    settle();
    auto *inspector = page->frame()->inspector();
    ASSERT_TRUE(inspector);
    auto *keep = inspector->findChild<kit::ToggleRow *>();
    ASSERT_TRUE(keep);
    keep->toggle()->setValue(false);
    settle();
    // Turned through the switch's own click, as the user does.
    auto *suggestions = inspector->findChildren<kit::ToggleRow *>().value(1);
    ASSERT_TRUE(suggestions);
    const bool before = appdata::DevicePrefs::shared().suggestions;
    QTest::mouseClick(suggestions->toggle(), Qt::LeftButton);
    settle();
    EXPECT_NE(appdata::DevicePrefs::shared().suggestions, before);
    page->toggleSettings();
    settle();
    EXPECT_FALSE(page->frame()->inspector());
    kit::Motion::setReduced(false);
}

TEST_F(HistoryScreen, SavingAsCommandTrimsTheNameAndTrailingSpaces)
{
    const auto snippet = HistoryActions::saveAsCommand(*controller, QStringLiteral("  tail -f app.log  \t"),
                                                       QStringLiteral("  Follow the log "));
    ASSERT_EQ(data.snippets.size(), 1u);
    EXPECT_EQ(data.snippets.front(), snippet);
    EXPECT_EQ(snippet->label, QStringLiteral("Follow the log"));
    EXPECT_EQ(snippet->script, QStringLiteral("  tail -f app.log"));
}

TEST_F(HistoryScreen, ScreenshotsDarkAndLight)
{
    fill();
    kit::Motion::setReduced(true);
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        // Saved, and every text of the window is readable.
        const auto shoot = [&](const QString &name) {
            const QImage shot = window->grab().toImage();
            EXPECT_TRUE(shot.save(outputPath(name)));
            EXPECT_TRUE(qv::test::everyTextLegible(shot, window.get(), window.get())) << name.toStdString();
        };
        show(QSize(1200, 520));
        shoot(QStringLiteral("history-page") + suffix);
        page->toggleSettings();
        settle();
        if (auto *inspector = page->frame()->inspector()) inspector->setGraphicsEffect(nullptr);
        shoot(QStringLiteral("history-settings") + suffix);
        window.reset();
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::Motion::setReduced(false);
}

TEST_F(HistoryScreen, TheIconsFollowASwitchOfTheme)
{
    fill();
    show();
    int checked = 0;
    const auto behind = kit_test::iconsLeftBehind(page, settle, &checked);
    EXPECT_TRUE(behind.empty()) << testing::PrintToString(behind);
    // The server chip's two icons and the mark of the line read from a shell history file.
    EXPECT_GE(checked, 3);
}

TEST_F(HistoryScreen, PickerKeysWalkTheRowsOfThePanesServerAndChoose)
{
    fill();
    auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("local")), nullptr);
    HistoryPicker picker(*controller, pane);
    const auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        return picker.handleKey(event);
    };
    // Only the local terminal's entries, newest first.
    ASSERT_EQ(picker.rowCount(), 2);
    const struct {
        const char *name;
        int key;
        int selected;
    } steps[] = {
        {"down", Qt::Key_Down, 1},       {"down stops at the last row", Qt::Key_Down, 1},
        {"up", Qt::Key_Up, 0},           {"up stops at the first row", Qt::Key_Up, 0},
        {"down again", Qt::Key_Down, 1},
    };
    for (const auto &step : steps) {
        EXPECT_TRUE(key(step.key)) << step.name;
        EXPECT_EQ(picker.selected(), step.selected) << step.name;
    }
    // A command deleted elsewhere moves the selection to the new last row.
    history->remove(history->entries(QStringLiteral("htop")).front());
    settle();
    EXPECT_EQ(picker.rowCount(), 1);
    EXPECT_EQ(picker.selected(), 0);
    // Typing resets the selection; nothing matching says so, and Return is taken without a choice.
    picker.setSearch(QStringLiteral("zzz"));
    EXPECT_EQ(picker.rowCount(), 0);
    EXPECT_EQ(picker.emptyText(), QStringLiteral("Nothing matches."));
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_FALSE(picker.chosen());
    EXPECT_FALSE(key(Qt::Key_A));
    picker.setSearch(QStringLiteral("  "));
    EXPECT_EQ(picker.rowCount(), 1);
    // Ctrl+Return runs, Return inserts.
    EXPECT_TRUE(key(Qt::Key_Enter, Qt::ControlModifier));
    ASSERT_TRUE(picker.chosen());
    EXPECT_EQ(picker.chosen()->first, HistoryPicker::Choice::run);
    EXPECT_EQ(picker.chosen()->second.command, QStringLiteral("git status"));
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(picker.chosen()->first, HistoryPicker::Choice::insert);
}

// A command run in another pane while the picker is open comes in at the top: the selection
// stays on the command it was on, and the other rows keep their widgets.
TEST_F(HistoryScreen, PickerKeepsItsRowsAndSelectionAsACommandComesIn)
{
    fill();
    auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("local")), nullptr);
    HistoryPicker picker(*controller, pane);
    const auto rowOf = [&](const QString &command) -> QWidget * {
        for (auto *row : picker.findChildren<kit::HoverBox *>(QStringLiteral("history-picker-row")))
            for (auto *text : row->findChildren<kit::ElidedText *>())
                if (text->text() == command) return row;
        return nullptr;
    };
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    ASSERT_TRUE(picker.handleKey(down));
    ASSERT_EQ(picker.selected(), 1);
    const QPointer<QWidget> htop = rowOf(QStringLiteral("htop"));
    const QPointer<QWidget> status = rowOf(QStringLiteral("git status"));
    ASSERT_TRUE(htop && status);

    run(QStringLiteral("uptime"), QStringLiteral("local"), QStringLiteral("Local Terminal"));
    settle();
    ASSERT_EQ(picker.rowCount(), 3);
    EXPECT_EQ(picker.selected(), 2);
    EXPECT_EQ(rowOf(QStringLiteral("htop")), htop.data());
    EXPECT_EQ(rowOf(QStringLiteral("git status")), status.data());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    ASSERT_TRUE(picker.handleKey(enter));
    ASSERT_TRUE(picker.chosen());
    EXPECT_EQ(picker.chosen()->second.command, QStringLiteral("htop"));
}

TEST_F(HistoryScreen, PickerOfAServerWithoutCommandsSaysSo)
{
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("db-2");
    auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("db-2")), host);
    HistoryPicker picker(*controller, pane);
    EXPECT_EQ(picker.rowCount(), 0);
    EXPECT_EQ(picker.emptyText(), QStringLiteral("No commands for this server yet."));
    EXPECT_EQ(paneServerId(*pane), host->id);
}

TEST_F(HistoryScreen, ConnectionDetailLinesFollowTheHostAndTheCoresRecord)
{
    auto ssh = std::make_shared<vault::Host>();
    ssh->label = QStringLiteral("db-2");
    ssh->address = QStringLiteral("10.0.0.9");
    auto serial = std::make_shared<vault::Host>();
    serial->label = QStringLiteral("console");
    serial->protocol = vault::HostProtocol::serial;
    data.hosts.push_back(ssh);
    data.hosts.push_back(serial);
    const auto shape = [](const std::vector<DetailLine> &lines) {
        QStringList out;
        for (const auto &line : lines) out << line.label + QStringLiteral("=") + line.value;
        return out.join(QStringLiteral(" | "));
    };
    const wire::ConnectionDetails pq{std::string("mlkem768x25519-sha256"), true, std::string("OpenSSH_9.6")};
    const wire::ConnectionDetails classic{std::nullopt, false, std::string()};
    // A server's version with an escape sequence, a bell and a right-to-left override shows none of them.
    const wire::ConnectionDetails hostile{std::string("curve25519-sha256"), false,
                                          std::string("OpenSSH\x1b[2J_9\x07") + "\xe2\x80\xae" + "x"};
    const QString no = QStringLiteral("No: a recording of this traffic could be opened by a future quantum computer");
    const struct {
        const char *name;
        std::shared_ptr<vault::Host> host;
        std::optional<wire::ConnectionDetails> details;
        QString expected;
    } cases[] = {
        {"local, no record", nullptr, std::nullopt,
         QStringLiteral("Key exchange=Not known for this session (Mosh or a kept session)")},
        {"ssh host, post-quantum", ssh, pq,
         QStringLiteral("Server=db-2  10.0.0.9:22 | Key exchange=mlkem768x25519-sha256 | Post-quantum=Yes | "
                        "Server software=OpenSSH_9.6 | Terminal type=xterm-256color")},
        {"no method, empty software", ssh, classic,
         QStringLiteral("Server=db-2  10.0.0.9:22 | Key exchange=- | Post-quantum=") + no +
             QStringLiteral(" | Terminal type=xterm-256color")},
        {"server text cleaned", nullptr, hostile,
         QStringLiteral("Key exchange=curve25519-sha256 | Post-quantum=") + no +
             QStringLiteral(" | Server software=OpenSSH_9x")},
        {"serial host: no terminal type", serial, std::nullopt,
         QStringLiteral("Server=console  :22 | Key exchange=Not known for this session (Mosh or a kept session)")},
    };
    for (const auto &c : cases) {
        connectionDetailsSeam() = [&](uint64_t) { return c.details; };
        const app::TerminalPane pane(new terminal::TerminalSession(QStringLiteral("x")), c.host);
        EXPECT_EQ(shape(connectionDetailLines(*controller, pane)), c.expected) << c.name;
    }
    connectionDetailsSeam() = [](uint64_t id) { return core::terminal::connectionDetails(id); };
    // Through the real core: a session it never opened has no record.
    const app::TerminalPane pane(new terminal::TerminalSession(QStringLiteral("y")), ssh);
    EXPECT_EQ(connectionDetailLines(*controller, pane)[1].value,
              QStringLiteral("Not known for this session (Mosh or a kept session)"));
}

// Sets *done once the task has ended.
QCoro::Task<void> markWhenDone(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// The phone shows the same lines in an alert, a paragraph a line, whose "Done" closes it.
TEST_F(HistoryScreen, ThePhoneShowsConnectionDetailsInAnAlertThatDoneCloses)
{
    connectionDetailsSeam() = [](uint64_t) {
        return std::optional<wire::ConnectionDetails>(
            wire::ConnectionDetails{std::string("mlkem768x25519-sha256"), true, std::string("OpenSSH_9.6")});
    };
    window = std::make_unique<QWidget>();
    window->resize(390, 800);
    window->show();
    settle();
    const app::TerminalPane pane(new terminal::TerminalSession(QStringLiteral("phone")), web);
    bool closed = false;
    auto shown = markWhenDone(showPhoneConnectionDetails(window.get(), *controller, pane), &closed);
    settle();
    auto *alert = window->findChild<mobile::AlertBox *>(QStringLiteral("connection-details"));
    ASSERT_TRUE(alert);
    QStringList texts;
    for (auto *block : alert->findChildren<mobile::TextBlock *>()) texts << block->text();
    for (const QString &text :
         {QStringLiteral("Server"), QStringLiteral("web-1  10.0.0.5:22"), QStringLiteral("Key exchange"),
          QStringLiteral("mlkem768x25519-sha256"), QStringLiteral("Post-quantum"), QStringLiteral("Yes"),
          QStringLiteral("Server software"), QStringLiteral("OpenSSH_9.6"), QStringLiteral("Terminal type")})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " in " << texts.join('|').toStdString();
    auto *done = alert->findChild<mobile::AlertButton *>(QStringLiteral("connection-details-close"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    done->click();
    EXPECT_TRUE(testing_support::spinUntil([&] { return closed; }));
    connectionDetailsSeam() = [](uint64_t id) { return core::terminal::connectionDetails(id); };
}

TEST_F(HistoryScreen, SidePanelListsThePanesServerAndSaysWhyItIsEmpty)
{
    fill();
    auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("web")), web);
    SideHistoryPage side(*controller, pane);
    ASSERT_EQ(side.rows().size(), 2u);
    EXPECT_EQ(side.rows().front().command, QStringLiteral("ls -la /var/log"));
    side.setSearch(QStringLiteral(" nginx "));
    ASSERT_EQ(side.rows().size(), 1u);
    // The pane is not connected: putting the command on its line does nothing.
    side.insert(side.rows().front());
    EXPECT_TRUE(pane->session().typedLine().isEmpty());
    const struct {
        const char *name;
        QString search;
        bool keep;
        QString text;
    } cases[] = {
        {"a search that matches nothing", QStringLiteral("zzz"), true, QStringLiteral("Nothing matches.")},
        {"nothing for this server", {}, true, QStringLiteral("No commands for this server yet.")},
        {"history off", {}, false, QStringLiteral("Command history is off")},
    };
    auto other = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("db")),
                                                     std::make_shared<vault::Host>());
    SideHistoryPage empty(*controller, other);
    for (const auto &c : cases) {
        appdata::DevicePrefs::shared().commandHistory = c.keep;
        empty.setSearch(c.search);
        EXPECT_TRUE(empty.rows().empty()) << c.name;
        EXPECT_EQ(empty.emptyText(), c.text) << c.name;
    }
}

// A line read from a server's shell history shows without the escapes, controls and bidi marks
// in it, on the page and in the side panel; the kept line is as it was.
TEST_F(HistoryScreen, RowsShowTheCommandWithoutTheServersControls)
{
    const QString line = QStringLiteral("echo \x1b[31mred\x1b[0m\u202e\x07 done");
    run(line, web->id, QStringLiteral("web-1"));
    show();
    EXPECT_TRUE(rowOf(QStringLiteral("echo red done")));
    EXPECT_FALSE(rowOf(line));
    auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("web")), web);
    SideHistoryPage side(*controller, pane);
    ASSERT_EQ(side.rows().size(), 1u);
    EXPECT_EQ(side.rows().front().command, line);
    QStringList shown;
    for (auto *label : side.findChildren<QLabel *>()) shown << label->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("echo red done"))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.contains(line));
    // And in the picker of the terminal's history.
    HistoryPicker picker(*controller, pane);
    QStringList picked;
    for (auto *text : picker.findChildren<kit::ElidedText *>()) picked << text->text();
    EXPECT_TRUE(picked.contains(QStringLiteral("echo red done"))) << picked.join(u'|').toStdString();
    EXPECT_FALSE(picked.contains(line));
}

// Each case changes the history beside the entry "git status" on the page and "sudo systemctl
// restart nginx" in the side panel, while a button of the page's row has keyboard focus: both rows
// keep their widgets, the page's focus stays, and the lists show the history in its order.
TEST_F(HistoryScreen, AChangeToAnotherEntryKeepsARow)
{
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another line is run", [this] { run(QStringLiteral("uptime"), web->id, QStringLiteral("web-1")); }},
        {"another line runs again",
         [this] { run(QStringLiteral("ls -la /var/log"), web->id, QStringLiteral("web-1")); }},
        {"another line is deleted",
         [this] {
             for (const auto &entry : history->entries())
                 if (entry.command == QLatin1String("make deploy")) history->remove(entry);
         }},
        {"the tabs change", [this] { Q_EMIT controller->tabsNotifier().changed(); }},
    };
    for (const auto &c : cases) {
        for (const auto &entry : std::vector(history->entries())) history->remove(entry);
        fill();
        show();
        auto pane = std::make_shared<app::TerminalPane>(new terminal::TerminalSession(QStringLiteral("web")), web);
        SideHistoryPage side(*controller, pane);
        const auto sideRow = [&](const QString &command) -> QWidget * {
            for (auto *row : side.findChildren<kit::HoverBox *>(QStringLiteral("side-history-row")))
                for (auto *label : row->findChildren<QLabel *>())
                    if (label->text() == command) return row;
            return nullptr;
        };
        QPointer<QWidget> row = rowOf(QStringLiteral("git status"));
        QPointer<QWidget> kept = sideRow(QStringLiteral("sudo systemctl restart nginx"));
        ASSERT_TRUE(row && kept) << c.name;
        QApplication::setActiveWindow(window.get());
        QPointer<QWidget> copy = row->findChild<QWidget *>(QStringLiteral("history-copy"));
        ASSERT_TRUE(copy);
        copy->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), copy.data()) << c.name;

        c.change();
        settle();
        EXPECT_EQ(rowOf(QStringLiteral("git status")), row.data()) << c.name << ": the row was made again";
        EXPECT_EQ(QApplication::focusWidget(), copy.data()) << c.name;
        EXPECT_EQ(sideRow(QStringLiteral("sudo systemctl restart nginx")), kept.data()) << c.name;
        QStringList shown, wanted;
        for (auto *r : rows()) shown << cellTexts(r).value(0);
        for (const auto &entry : history->entries(QString(), std::nullopt)) wanted << entry.command;
        EXPECT_EQ(shown, wanted) << c.name;
        QStringList sideShown, sideWanted;
        for (auto *r : side.findChildren<kit::HoverBox *>(QStringLiteral("side-history-row")))
            sideShown << r->findChild<QLabel *>()->text();
        for (const auto &entry : side.rows()) sideWanted << entry.command;
        EXPECT_EQ(sideShown, sideWanted) << c.name;
    }
}

// --- the connection log ---

TEST(ConnectionLog, Days)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
    EXPECT_EQ(connectionDayLabel(QStringLiteral("en"), QDate(2026, 12, 17), now), QStringLiteral("Today"));
    EXPECT_EQ(connectionDayLabel(QStringLiteral("en"), QDate(2026, 12, 16), now), QStringLiteral("Yesterday"));
    EXPECT_EQ(connectionDayLabel(QStringLiteral("es"), QDate(2026, 12, 16), now), QStringLiteral("Ayer"));
    EXPECT_FALSE(connectionDayLabel(QStringLiteral("en"), QDate(2026, 3, 2), now).contains(QStringLiteral("2026")));
    EXPECT_TRUE(connectionDayLabel(QStringLiteral("en"), QDate(2025, 3, 2), now).contains(QStringLiteral("2025")));

    appdata::ConnectionEntry late, early, older;
    late.id = QStringLiteral("a");
    late.startedAt = QDateTime(QDate(2026, 12, 16), QTime(23, 59));
    early.id = QStringLiteral("b");
    early.startedAt = QDateTime(QDate(2026, 12, 16), QTime(0, 1));
    older.id = QStringLiteral("c");
    older.startedAt = QDateTime(QDate(2025, 1, 5), QTime(12, 0));
    const auto days = groupConnectionsByDay({early, older, late});
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].first, QDate(2026, 12, 16));
    ASSERT_EQ(days[0].second.size(), 2u);
    EXPECT_EQ(days[0].second[0].id, QStringLiteral("a"));
    EXPECT_EQ(days[1].first, QDate(2025, 1, 5));
}

TEST_F(HistoryScreen, ConnectionLogRowsDetailsAndReconnectionsThroughTheSealedStore)
{
    appdata::ConnectionHistory &log = controller->connectionHistory();
    awaitTask(log.prepare());
    awaitTask(log.clear());
    auto login = std::make_shared<vault::Identity>();
    login->username = QStringLiteral("deploy");
    data.identities.push_back(login);
    auto saved = std::make_shared<vault::Host>();
    saved->address = QStringLiteral("10.0.0.8");
    saved->ssh.identityId = login->id;
    data.hosts.push_back(saved);

    const auto add = [&](appdata::ConnectionKind kind, const QString &key, const QString &label,
                         std::optional<QString> error, bool keepOpen = false) {
        auto track = log.begin(kind, key, label);
        track->connected();
        if (!keepOpen) track->end(error);
        return track;
    };
    add(appdata::ConnectionKind::ssh, web->id, QStringLiteral("web-1"), std::nullopt);
    add(appdata::ConnectionKind::ssh, QStringLiteral("gone-host"), QStringLiteral("old-box"), std::nullopt);
    add(appdata::ConnectionKind::ssh, QStringLiteral("deploy@10.0.0.8:22"), QStringLiteral("deploy@10.0.0.8:22"),
        std::nullopt);
    add(appdata::ConnectionKind::tunnel, web->id, QStringLiteral("web-1 tunnel"), std::nullopt);
    const auto live = add(appdata::ConnectionKind::ssh, QStringLiteral("root@10.9.9.9:2222"),
                          QStringLiteral("root@10.9.9.9:2222"), std::nullopt, true);
    awaitTask(log.flushed());

    window = std::make_unique<QWidget>();
    window->resize(1100, 520);
    auto *column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto *recent = new RecentConnectionsPage(*controller);
    column->addWidget(recent);
    window->show();
    settle();
    int checked = 0;
    const auto behind = kit_test::iconsLeftBehind(recent, settle, &checked);
    EXPECT_TRUE(behind.empty()) << "the rows' icons follow a switch of theme: " << testing::PrintToString(behind);
    EXPECT_GE(checked, 5);

    std::map<QString, QString> idOf;
    for (const auto &e : log.entries()) idOf[e.label] = e.id;
    const auto button = [&](const QString &key) { return recent->findChild<kit::ButtonFrame *>(key); };
    const struct {
        QString label, buttonText;
        bool enabled;
    } rows[] = {
        {QStringLiteral("web-1"), QStringLiteral("Connect"), true},
        {QStringLiteral("old-box"), QStringLiteral("Connect"), false},
        {QStringLiteral("deploy@10.0.0.8:22"), QStringLiteral("Connect"), true},
        {QStringLiteral("web-1 tunnel"), QStringLiteral("Open"), true},
    };
    for (const auto &r : rows) {
        auto *b = button(QStringLiteral("recent-connect-") + idOf[r.label]);
        ASSERT_TRUE(b) << r.label.toStdString();
        EXPECT_EQ(b->hasAction(), r.enabled) << r.label.toStdString();
    }
    auto *activeResult = recent->findChild<kit::CellText *>(QStringLiteral("recent-result-") +
                                                            idOf[QStringLiteral("root@10.9.9.9:2222")]);
    ASSERT_TRUE(activeResult);
    EXPECT_EQ(activeResult->text(), QStringLiteral("Active"));
    // A typed target later saved with the same address and user opens through that host: no "Save as server".
    EXPECT_EQ(savedLaterOf(*controller, log.entries()[2]), saved);

    // Selecting opens the details and hides the action column; the tunnel opens port forwarding.
    kit::Motion::setReduced(true);
    recent->select(idOf[QStringLiteral("deploy@10.0.0.8:22")]);
    settle();
    ASSERT_TRUE(recent->frame()->inspector());
    EXPECT_FALSE(button(QStringLiteral("recent-connect-") + idOf[QStringLiteral("web-1")]));
    EXPECT_TRUE(button(QStringLiteral("recent-details-connect")));
    EXPECT_FALSE(button(QStringLiteral("recent-save-server")));
    recent->select(idOf[QStringLiteral("root@10.9.9.9:2222")]);
    settle();
    EXPECT_TRUE(button(QStringLiteral("recent-save-server")));
    EXPECT_TRUE(recent->findChild<kit::ElidedText *>(QStringLiteral("recent-details-result")));
    reconnectEntry(*controller, log.entries()[1]);
    EXPECT_EQ(controller->section(), app::VaultSection::portForwarding);
    // Save as server: a new host with the target's address, port and login.
    saveEntryAsServer(*controller, log.entries().front());
    ASSERT_EQ(data.hosts.back()->address, QStringLiteral("10.9.9.9"));
    EXPECT_EQ(data.hosts.back()->ssh.port, 2222);
    EXPECT_EQ(data.identities.back()->username, QStringLiteral("root"));
    live->end();

    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        auto shot = std::make_unique<QWidget>();
        shot->resize(1100, 520);
        auto *shotColumn = new QVBoxLayout(shot.get());
        shotColumn->setContentsMargins(0, 0, 0, 0);
        auto *shown = new RecentConnectionsPage(*controller);
        shotColumn->addWidget(shown);
        shot->show();
        settle();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        EXPECT_TRUE(shot->grab().save(outputPath(QStringLiteral("connection-log") + suffix)));
        shown->select(idOf[QStringLiteral("web-1")]);
        settle();
        if (auto *inspector = shown->frame()->inspector()) inspector->setGraphicsEffect(nullptr);
        EXPECT_TRUE(shot->grab().save(outputPath(QStringLiteral("connection-log-details") + suffix)));
    }
    kit::T::usePalette(kit::Brightness::dark);

    // Clearing empties the log; the page shows its empty state.
    awaitTask(log.clear());
    settle();
    EXPECT_FALSE(recent->selected());
    EXPECT_TRUE(recent->findChild<kit::EmptyState *>(QStringLiteral("recent-empty")));
    kit::Motion::setReduced(false);
}

// Each case changes the log beside the entry of web-1 while its button has keyboard focus: its row
// keeps its widget and the focus, and the rows show the log's entries newest first.
TEST_F(HistoryScreen, AChangeToAnotherConnectionKeepsARow)
{
    appdata::ConnectionHistory &log = controller->connectionHistory();
    awaitTask(log.prepare());
    std::shared_ptr<appdata::ConnectionTrack> live;
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another connection starts",
         [&] { log.begin(appdata::ConnectionKind::ssh, QStringLiteral("gone-host"), QStringLiteral("new-box")); }},
        {"another connection ends", [&] { live->end(QStringLiteral("Connection refused")); }},
        {"the vault changes", [&] { data.changed(web->id); }},
    };
    for (const auto &c : cases) {
        awaitTask(log.clear());
        log.begin(appdata::ConnectionKind::ssh, web->id, QStringLiteral("web-1"))->end(std::nullopt);
        live = log.begin(appdata::ConnectionKind::ssh, QStringLiteral("root@10.9.9.9:2222"),
                         QStringLiteral("root@10.9.9.9:2222"));
        live->connected();
        awaitTask(log.flushed());
        window = std::make_unique<QWidget>();
        window->resize(1100, 520);
        auto *column = new QVBoxLayout(window.get());
        auto *recent = new RecentConnectionsPage(*controller);
        column->addWidget(recent);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
        QString id;
        for (const auto &e : log.entries())
            if (e.label == QLatin1String("web-1")) id = e.id;
        QPointer<QWidget> row = recent->findChild<QWidget *>(QStringLiteral("recent-") + id);
        QPointer<QWidget> connect = recent->findChild<QWidget *>(QStringLiteral("recent-connect-") + id);
        ASSERT_TRUE(row && connect) << c.name;
        connect->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), connect.data());

        c.change();
        awaitTask(log.flushed());
        settle();
        EXPECT_EQ(recent->findChild<QWidget *>(QStringLiteral("recent-") + id), row.data())
            << c.name << ": the row was made again";
        EXPECT_EQ(QApplication::focusWidget(), connect.data()) << c.name;
        QStringList shown, wanted;
        for (auto *r : recent->findChildren<kit::DenseRow *>())
            if (r->objectName().startsWith(QLatin1String("recent-"))) shown << r->objectName();
        for (const auto &e : log.entries()) wanted << QStringLiteral("recent-") + e.id;
        EXPECT_EQ(shown, wanted) << c.name;
    }
    live->end();
}

// --- lines run again in a real local terminal, through the real core ---

class LocalRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("QUORVANE_APP_SUPPORT", home.path().toUtf8());
        qputenv("HOME", home.path().toUtf8());
        qputenv("SHELL", "/bin/sh");
        qunsetenv("ENV");
        initCore();
        controller = std::make_unique<app::AppController>(data);
        asker = std::make_shared<RecordingAsker>();
        controller->setAsker(asker);
    }
    void TearDown() override
    {
        for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        settle();
        controller.reset();
    }
    app::HistoryEntry local(const QString &command, bool typed = true) const
    {
        app::HistoryEntry e;
        e.serverId = QStringLiteral("local");
        e.serverLabel = QStringLiteral("Local Terminal");
        e.command = command;
        e.typed = typed;
        return e;
    }
    QString file(const char *name) const { return home.filePath(QString::fromLatin1(name)); }
    std::shared_ptr<app::TerminalTab> rerun(const app::HistoryEntry &entry, RunOutcome &outcome)
    {
        return awaitTask(HistoryActions::rerun(*controller, entry, &outcome), 20000);
    }

    QTemporaryDir home;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::shared_ptr<RecordingAsker> asker;
};

TEST_F(LocalRuns, ALocalEntryRunsInANewTabThenInTheConnectedOne)
{
    RunOutcome outcome;
    const auto tab = rerun(local(QStringLiteral("echo first > ") + file("one")), outcome);
    ASSERT_TRUE(tab);
    EXPECT_EQ(outcome, RunOutcome::sent);
    EXPECT_TRUE(asker->titles.isEmpty()); // a typed line on this computer asks nothing
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(file("one")); }, 10000));
    ASSERT_EQ(controller->tabs().size(), 1u);

    // A connected local pane is used again; no new tab.
    const auto again = rerun(local(QStringLiteral("echo second > ") + file("two")), outcome);
    EXPECT_EQ(again, tab);
    EXPECT_EQ(controller->tabs().size(), 1u);
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(file("two")); }, 10000));

    // The pane whose terminal view takes keyboard focus becomes the last terminal while it lives in
    // a tab.
    followFocusedPanes(*controller);
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *view = new terminal::TerminalView(&tab->pane().session(), &window);
    app::registerTerminalView(&tab->pane(), view);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    view->setFocus();
    ASSERT_TRUE(spinUntil([&] { return lastFocusedPane().lock().get() == &tab->pane(); }, 5000));
    EXPECT_EQ(LastTerminal::lastTerminal(*controller).get(), &tab->pane());
    EXPECT_EQ(LastTerminal::tabOfPane(*controller, &tab->pane()), tab.get());

    // Run here: a refused line sends nothing, a typed one runs.
    const std::weak_ptr<app::TerminalPane> pane = tab->pane().shared_from_this();
    EXPECT_EQ(awaitTask(HistoryActions::rerunHere(*controller, pane, QStringLiteral("touch x\x1b[201~"))),
              RunOutcome::refused);
    EXPECT_EQ(HistoryActions::insertHere(*controller, tab->pane(), QStringLiteral("ls\rreboot")), RunOutcome::refused);
    EXPECT_EQ(awaitTask(HistoryActions::rerunHere(*controller, pane, QStringLiteral("echo 3 > ") + file("three"))),
              RunOutcome::sent);
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(file("three")); }, 10000));

    controller->closeTab(tab.get());
    settle();
    EXPECT_EQ(LastTerminal::lastTerminal(*controller), nullptr);
}

TEST_F(LocalRuns, LinesNotTypedAskFirstAndControlCharactersAreRefused)
{
    const struct {
        const char *name;
        app::HistoryEntry entry;
        bool answer;
        RunOutcome outcome;
        bool asked, opened;
    } cases[] = {
        {"imported line, declined", local(QStringLiteral("echo imported"), false), false, RunOutcome::declined, true,
         false},
        {"control characters", local(QStringLiteral("echo a\x1b]0;x\x07"), true), true, RunOutcome::refused, false,
         false},
        {"bidi override in an imported line",
         local(QStringLiteral("echo ") + QChar(0x202e) + QStringLiteral("x"), false), true, RunOutcome::refused, false,
         false},
        {"a deleted host",
         [&] {
             auto e = local(QStringLiteral("uptime"));
             e.serverId = QStringLiteral("no-such-host");
             return e;
         }(),
         true, RunOutcome::declined, false, false},
    };
    for (const auto &c : cases) {
        asker->titles.clear();
        asker->answer = c.answer;
        RunOutcome outcome;
        const auto tab = rerun(c.entry, outcome);
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(!asker->titles.isEmpty(), c.asked) << c.name;
        EXPECT_EQ(tab != nullptr, c.opened) << c.name;
        EXPECT_TRUE(controller->tabs().empty()) << c.name;
    }
    EXPECT_EQ(asker->titles.value(0, QStringLiteral("Run a command you did not type?")),
              QStringLiteral("Run a command you did not type?"));

    // Accepted, an imported line runs.
    asker->titles.clear();
    asker->answer = true;
    RunOutcome outcome;
    const auto tab = rerun(local(QStringLiteral("echo ok > ") + file("imported"), false), outcome);
    ASSERT_TRUE(tab);
    EXPECT_EQ(asker->titles, QStringList{QStringLiteral("Run a command you did not type?")});
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(file("imported")); }, 10000));
}

} // namespace
