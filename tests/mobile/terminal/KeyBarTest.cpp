// The phone key bar and compose field against real programs in local shells: the bytes each key
// and sticky chord sends, read back by od; application cursor keys; a tmux chord that opens a
// window; hold-to-repeat and the sticky double tap on a test clock, and on the system clock from the
// session's own thread; the compose field's line.
#include "mobile/terminal/KeyBar.h"
#include "data/BarKey.h"
#include "data/DevicePrefs.h"
#include "data/vault/Snippet.h"
#include "mobile/kit/Section.h"
#include "mobile/terminal/BarKeyNames.h"
#include "mobile/terminal/CommandsSheet.h"
#include "mobile/terminal/ComposeField.h"
#include "terminal/view/StickyKey.h"
#include "terminal/view/TerminalView.h"
#include "terminal/view/ViewClock.h"
#include "tests/mobile/terminal/PageWorld.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <map>

using mobile::term::KeyBar;
using mobile::term::KeyCap;
using namespace pageworld;

namespace {

// A clock moved by hand: timers due within a step fire in order, each at its own time.
class BarClock final : public terminal::ViewClock {
public:
    qint64 now() const override { return _now; }
    void advance(qint64 ms)
    {
        const qint64 until = _now + ms;
        for (;;) {
            auto next = std::min_element(_due.begin(), _due.end(),
                                         [](const auto &a, const auto &b) { return a.second < b.second; });
            if (next == _due.end() || next->second > until) break;
            terminal::ClockTimer *timer = next->first;
            _now = next->second;
            _due.erase(next);
            timer->fire();
        }
        _now = until;
    }

protected:
    void arm(terminal::ClockTimer &timer, int ms) override { _due[&timer] = _now + ms; }
    void disarm(terminal::ClockTimer &timer) override { _due.erase(&timer); }

private:
    qint64 _now = 100000;
    std::map<terminal::ClockTimer *, qint64> _due;
};

// The bytes od -c printed, as its tokens without the offsets.
QStringList odTokens(const QString &screen)
{
    QStringList tokens;
    const QStringList lines = screen.split(u'\n');
    bool in = false;
    for (const QString &line : lines) {
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        static const QRegularExpression offset(QStringLiteral("^[0-7]{7}$"));
        if (!offset.match(words.front()).hasMatch()) {
            if (in) break;
            continue;
        }
        in = true;
        tokens << words.mid(1);
    }
    return tokens;
}

// A row that ends with the text and is not the command line that printed it (a prompt may stand
// before output that the shell printed after typed-ahead input).
bool shownAlone(const terminal::TerminalSession &session, const QString &text)
{
    for (const QString &row : pageScreenText(session).split(u'\n')) {
        const QString line = row.trimmed();
        if (line.endsWith(text) && !line.contains(QLatin1String("echo"))) return true;
    }
    return false;
}

struct BarWorld {
    PageWorld w;
    app::TerminalTab *tab = nullptr;
    TerminalPage *page = nullptr;
    QStringList savedBar = appdata::DevicePrefs::shared().keyBar;

    explicit BarWorld(QStringList bar)
    {
        appdata::DevicePrefs::shared().keyBar = std::move(bar);
        mobile::term::KeyboardInset::shared().report(300);
        tab = w.openLocal();
        w.routes->openTerminal(tab);
        w.endSlides();
        page = w.shown();
    }
    ~BarWorld()
    {
        mobile::term::setPageClock(nullptr);
        appdata::DevicePrefs::shared().keyBar = savedBar;
        appdata::DevicePrefs::shared().compose = false;
    }
    terminal::TerminalSession &session() const { return tab->pane().session(); }
    KeyBar *bar() const { return page->keyBar(); }
    void tap(const QString &id) const
    {
        KeyCap *cap = bar()->cap(id);
        ASSERT_TRUE(cap) << id.toStdString();
        QTest::mouseClick(cap, Qt::LeftButton);
    }
    // A line of the screen that is the text alone (not the command line that printed it).
    bool shows(const QString &text) const { return shownAlone(session(), text); }
    // Runs a line in the shell and waits for its marker on a line of its own.
    void runUntil(const QString &line, const QString &marker) const
    {
        session().write(line.toUtf8() + '\r');
        ASSERT_TRUE(testing_support::spinUntil([&] { return shownAlone(session(), marker); }))
            << pageScreenText(session()).toStdString();
    }
};

} // namespace

TEST(PhoneKeyBarLayout, PinsTheLeadInsThatFitAndRepeatsFasterTheLongerItIsHeld)
{
    struct Case {
        int arrows;
        bool freeText;
        int leadIns;
        double width;
        int pinned;
    };
    for (const Case c :
         {Case{4, false, 3, 375, 2}, Case{4, true, 3, 375, 1}, Case{4, false, 3, 430, 3}, Case{4, true, 3, 430, 2},
          Case{4, false, 3, 250, 0}, Case{4, false, 3, 2000, 3}, Case{0, false, 0, 2000, 0}})
        EXPECT_EQ(KeyBar::leadInSight(c.arrows, c.freeText, c.leadIns, c.width), c.pinned) << c.width;
    for (const auto &[elapsed, gap] :
         std::vector<std::pair<int, int>>{{0, 70}, {799, 70}, {800, 45}, {1999, 45}, {2000, 25}, {10000, 25}})
        EXPECT_EQ(KeyBar::repeatGap(elapsed), gap) << elapsed;
}

TEST(PhoneKeyBarLayout, NamesKeysAndLeavesGoneOnesNameless)
{
    vault::AppData data;
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->script = QStringLiteral("uptime");
    data.snippets.push_back(snippet);
    const QString en = QStringLiteral("en");
    EXPECT_EQ(mobile::term::barKeyName(en, &data, QStringLiteral("sym:-")), "-");
    EXPECT_EQ(mobile::term::barKeyName(en, &data, QStringLiteral("f10")), "F10");
    EXPECT_EQ(mobile::term::barKeyName(en, &data, appdata::BarKey::command(snippet->id)), "uptime");
    EXPECT_EQ(mobile::term::barKeyName(en, &data, QStringLiteral("cmd:gone")), "");
    EXPECT_EQ(mobile::term::barKeyName(en, &data, QStringLiteral("key:gone")), "");
    EXPECT_EQ(mobile::term::barKeyName(en, &data, QStringLiteral("up")), "Up arrow");
    EXPECT_EQ(mobile::term::barKeyName(en, &data, QStringLiteral("whatever")), "whatever");
    EXPECT_EQ(mobile::term::barKeyName(en, &data, QStringLiteral("tmux:new")), "New window");
    EXPECT_EQ(mobile::term::tmuxKeyCap(QStringLiteral("tmux:split-down")), "^B \"");
}

TEST(PhoneKeyBar, EachKeyAndStickyChordSendsTheXtermBytesReadBackByOd)
{
    BarWorld b({"esc", "ctrl", "tab", "alt", "left", "down", "up", "right", "sym:|", "tmux:new", "pgup"});
    ASSERT_TRUE(b.page && b.bar()) << "the keyboard is up: the key bar shows";
    EXPECT_EQ(b.bar()->height(), KeyBar::barHeight);
    QStringList pinned;
    for (KeyCap *cap : b.bar()->pinned()) pinned << cap->id();
    EXPECT_EQ(pinned, (QStringList{"esc", "ctrl"})) << "a 390 wide bar pins two lead-ins; Tab opens the strip";

    b.runUntil(QStringLiteral("f=$(mktemp); stty raw -echo; echo READY; head -c 18 > $f; stty sane; od -c -w8 $f; "
                              "rm $f; echo DONE"),
               QStringLiteral("READY"));
    b.tap(QStringLiteral("esc"));
    b.tap(QStringLiteral("tab"));
    b.tap(QStringLiteral("up"));
    b.tap(QStringLiteral("ctrl"));
    EXPECT_TRUE(b.bar()->cap(QStringLiteral("ctrl"))->look().active) << "armed Ctrl shows on";
    b.tap(QStringLiteral("up"));
    EXPECT_FALSE(b.page->view()->stickyCtrl().on()) << "one key used the one-shot Ctrl";
    b.tap(QStringLiteral("alt"));
    b.tap(QStringLiteral("tab"));
    b.tap(QStringLiteral("alt"));
    b.tap(QStringLiteral("esc"));
    b.tap(QStringLiteral("sym:|"));
    b.tap(QStringLiteral("tmux:new"));
    ASSERT_TRUE(testing_support::spinUntil([&] { return b.shows(QStringLiteral("DONE")); }))
        << pageScreenText(b.session()).toStdString();
    EXPECT_EQ(odTokens(pageScreenText(b.session())),
              (QStringList{"033", "\\t", "033", "[", "A", "033", "[", "1", ";", "5", "A", "033", "\\t", "033", "033",
                           "|", "002", "c"}))
        << pageScreenText(b.session()).toStdString();
}

TEST(PhoneKeyBar, ArrowsFollowApplicationCursorModeAndATmuxChordOpensAWindow)
{
    BarWorld b({"esc", "ctrl", "tab", "left", "down", "up", "right", "tmux:new"});
    ASSERT_TRUE(b.bar());
    // As vim turns it on: application cursor keys send ESC O A.
    b.runUntil(QStringLiteral("f=$(mktemp); printf '\\033[?1h'; stty raw -echo; echo READY; head -c 3 > $f; "
                              "stty sane; printf '\\033[?1l'; od -c -w8 $f; rm $f; echo DONE"),
               QStringLiteral("READY"));
    b.tap(QStringLiteral("up"));
    ASSERT_TRUE(testing_support::spinUntil([&] { return b.shows(QStringLiteral("DONE")); }));
    EXPECT_EQ(odTokens(pageScreenText(b.session())), (QStringList{"033", "O", "A"}));

    const QString socket = QStringLiteral("qv-phone-bar-%1").arg(QCoreApplication::applicationPid());
    const auto windows = [&] {
        QProcess tmux;
        tmux.start(QStringLiteral("tmux"), {QStringLiteral("-L"), socket, QStringLiteral("list-windows")});
        tmux.waitForFinished(5000);
        return QString::fromUtf8(tmux.readAllStandardOutput()).count(u'\n');
    };
    b.session().write(QStringLiteral("tmux -L %1 -f /dev/null new -s bar\r").arg(socket).toUtf8());
    ASSERT_TRUE(testing_support::spinUntil([&] { return windows() == 1; }, 15000));
    b.tap(QStringLiteral("tmux:new"));
    EXPECT_TRUE(testing_support::spinUntil([&] { return windows() == 2; }, 15000)) << "the chord adds a window";
    QProcess::execute(QStringLiteral("tmux"), {QStringLiteral("-L"), socket, QStringLiteral("kill-server")});
}

TEST(PhoneKeyBar, HoldToRepeatAndTheStickyDoubleTapRunOnTheClock)
{
    BarWorld b({"esc", "ctrl", "tab", "left", "down", "up", "right"});
    ASSERT_TRUE(b.bar());
    BarClock clock;
    mobile::term::setPageClock(&clock);
    // A bar made on the test clock.
    b.page->setCompose(true);
    b.page->setCompose(false);
    pageSettle();
    KeyBar *bar = b.bar();
    ASSERT_TRUE(bar);

    // Each send is one write to the session (the shell's line editor just moves its cursor).
    int sent = 0;
    QObject::connect(&b.session(), &terminal::TerminalSession::inputsChanged, bar, [&] { ++sent; });
    KeyCap *left = bar->cap(QStringLiteral("left"));
    ASSERT_TRUE(left);
    QTest::mousePress(left, Qt::LeftButton);
    clock.advance(379);
    EXPECT_EQ(sent, 0) << "nothing for 380 ms";
    clock.advance(1);
    EXPECT_EQ(sent, 1) << "then one key";
    clock.advance(70 * 11);
    EXPECT_EQ(sent, 12) << "then one every 70 ms until 0.8 s";
    clock.advance(800 - 770 + 45 * 26);
    const int at2s = sent;
    EXPECT_NEAR(at2s, 12 + 1 + 26, 1) << "every 45 ms until 2 s";
    clock.advance(250);
    EXPECT_NEAR(sent - at2s, 10, 1) << "every 25 ms from 2 s";
    const int before = sent;
    QTest::mouseRelease(left, Qt::LeftButton);
    clock.advance(500);
    EXPECT_EQ(sent, before) << "releasing sends nothing more";
    QTest::mouseClick(left, Qt::LeftButton);
    EXPECT_EQ(sent, before + 1) << "a quick tap sends exactly one key";

    // Sticky Ctrl: a second tap within 0.4 s locks it, a later one switches it off.
    terminal::StickyKey &ctrl = b.page->view()->stickyCtrl();
    b.tap(QStringLiteral("ctrl"));
    clock.advance(300);
    b.tap(QStringLiteral("ctrl"));
    EXPECT_TRUE(ctrl.on() && ctrl.locked());
    b.tap(QStringLiteral("ctrl"));
    EXPECT_FALSE(ctrl.on());
    b.tap(QStringLiteral("ctrl"));
    clock.advance(500);
    b.tap(QStringLiteral("ctrl"));
    EXPECT_FALSE(ctrl.on()) << "two taps 0.5 s apart leave it off";
}

// On the system clock a held arrow's repeats are written by the session's own thread: read back by
// od, every repeat arrives once, in order, the armed Ctrl on the first alone, and the typing after
// the release comes after them all.
TEST(PhoneKeyBar, HeldArrowOnTheSystemClockRepeatsInOrderFromItsOwnThread)
{
    BarWorld b({"esc", "ctrl", "tab", "left", "down", "up", "right", "sym:|"});
    ASSERT_TRUE(b.bar());
    b.runUntil(QStringLiteral("f=$(mktemp); stty raw -echo; echo READY; head -c 96 > $f; stty sane; od -v -c -w8 $f; "
                              "rm $f; echo DONE"),
               QStringLiteral("READY"));
    int told = 0;
    QStringList typed;
    auto chained = b.session().hooks().onTyped;
    b.session().hooks().onTyped = [&](const QByteArray &bytes) {
        typed << QString::fromLatin1(bytes.toHex());
        if (chained) chained(bytes);
    };
    QObject::connect(&b.session(), &terminal::TerminalSession::inputsChanged, b.bar(), [&] { ++told; });
    b.tap(QStringLiteral("ctrl"));
    KeyCap *up = b.bar()->cap(QStringLiteral("up"));
    ASSERT_TRUE(up);
    QTest::mousePress(up, Qt::LeftButton);
    EXPECT_TRUE(b.session().repeatingKey()) << "the repeats run on the session's thread";
    ASSERT_TRUE(testing_support::spinUntil([&] { return told >= 6; }, 10000));
    QTest::mouseRelease(up, Qt::LeftButton);
    EXPECT_FALSE(b.session().repeatingKey());
    const int repeats = told;
    ASSERT_LE(6 + 3 * (repeats - 1), 96) << repeats;
    EXPECT_FALSE(b.page->view()->stickyCtrl().on()) << "the first repeat used the one-shot Ctrl";
    // The release typed nothing; the bars fill the rest of what head reads.
    const int bars = 96 - (6 + 3 * (repeats - 1));
    for (int i = 0; i < bars; ++i) b.tap(QStringLiteral("sym:|"));
    ASSERT_TRUE(testing_support::spinUntil([&] { return b.shows(QStringLiteral("DONE")); }))
        << pageScreenText(b.session()).toStdString();
    QStringList want{"033", "[", "1", ";", "5", "A"};
    for (int i = 1; i < repeats; ++i) want << QStringList{"033", "[", "A"};
    for (int i = 0; i < bars; ++i) want << QStringLiteral("|");
    EXPECT_EQ(odTokens(pageScreenText(b.session())), want) << pageScreenText(b.session()).toStdString();
    ASSERT_GE(typed.size(), repeats + 1);
    EXPECT_EQ(typed.front(), QStringLiteral("1b5b313b3541")) << "told as typing in the order written";
    EXPECT_EQ(typed[repeats], QStringLiteral("7c"));
    b.session().hooks().onTyped = chained;
}

TEST(PhoneComposeField, SendsTheLineWithReturnAndTakesSymbolsAtItsCursor)
{
    appdata::DevicePrefs::shared().compose = true;
    BarWorld b({"esc", "ctrl", "tab", "left", "down", "up", "right", "sym:|"});
    b.page->setCompose(true);
    pageSettle();
    mobile::term::ComposeField *compose = b.page->composeField();
    ASSERT_TRUE(compose && compose->isVisible());
    ASSERT_TRUE(b.bar()->cap(QStringLiteral("free-text"))) << "the Free text key shows with the setting on";
    EXPECT_FALSE(compose->secure());
    compose->field()->setText(QStringLiteral("echo one two"));
    compose->field()->setSelection(5, 3);
    b.tap(QStringLiteral("ctrl"));
    b.tap(QStringLiteral("sym:|"));
    EXPECT_EQ(compose->field()->text(), QStringLiteral("echo | two")) << "a symbol replaces the selection";
    EXPECT_TRUE(b.page->view()->stickyCtrl().on()) << "and leaves the armed Ctrl alone";
    b.tap(QStringLiteral("ctrl"));
    compose->field()->setText(QStringLiteral("echo compose-$((40+2))"));
    QTest::keyClick(compose->field(), Qt::Key_Return);
    EXPECT_TRUE(compose->field()->text().isEmpty());
    EXPECT_TRUE(testing_support::spinUntil([&] { return b.shows(QStringLiteral("compose-42")); }))
        << pageScreenText(b.session()).toStdString();
    EXPECT_TRUE(b.page->grab().save(pageShot(QStringLiteral("phone-key-bar-compose-dark.png"))));
}

TEST(PhoneCommandsSheet, GroupsSavedCommandsByFolderAndShowsTheAssistantOnlyWhenOn)
{
    vault::AppData data;
    for (const auto &[label, folder] :
         std::vector<std::pair<QString, std::optional<QString>>>{{"ship", QStringLiteral("deploy")},
                                                                 {"dump", QStringLiteral("Backup")},
                                                                 {"plain one", std::nullopt},
                                                                 {"plain two", QStringLiteral("   ")}}) {
        auto snippet = std::make_shared<vault::Snippet>();
        snippet->label = label;
        snippet->script = QStringLiteral("echo ") + label;
        snippet->package = folder;
        data.snippets.push_back(snippet);
    }
    mobile::term::CommandsSheet sheet(data, {{}, {}, {}, [](const QString &) {}}, QStringLiteral("en"));
    QStringList order;
    for (auto *section : sheet.findChildren<mobile::Section *>())
        if (section->objectName().startsWith(QLatin1String("commands-"))) order << section->objectName();
    EXPECT_EQ(order, (QStringList{"commands-folder-Backup", "commands-folder-deploy", "commands-no-folder"}));
    auto *loose = sheet.findChild<mobile::Section *>(QStringLiteral("commands-no-folder"));
    ASSERT_TRUE(loose && loose->footer());
    EXPECT_FALSE(sheet.findChild<mobile::Section *>(QStringLiteral("commands-folder-deploy"))->footer());
    EXPECT_FALSE(sheet.findChild<QWidget *>(QStringLiteral("commands-ask"))) << "no assistant action given";
    EXPECT_TRUE(sheet.findChild<QWidget *>(QStringLiteral("more-key-f5")));

    vault::AppData empty;
    mobile::term::CommandsSheet none(empty, {{}, {}, [] {}, {}}, QStringLiteral("en"));
    EXPECT_TRUE(none.findChild<QWidget *>(QStringLiteral("commands-empty")));
    EXPECT_TRUE(none.findChild<QWidget *>(QStringLiteral("commands-ask")));
    EXPECT_FALSE(none.findChild<QWidget *>(QStringLiteral("more-key-f5"))) << "more keys only from the key bar";
}

TEST(PhoneCommandsSheet, FromTheKeyBarItSendsMoreKeysWithTheStickyCtrlAndRunsSavedCommands)
{
    BarWorld b({"esc", "ctrl", "tab", "left", "down", "up", "right"});
    ASSERT_TRUE(b.bar());
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->label = QStringLiteral("answer");
    snippet->script = QStringLiteral("echo saved-$((40+2))");
    b.w.data.snippets.push_back(snippet);
    const auto openMore = [&] {
        b.tap(QStringLiteral("more"));
        pageSettle();
        return b.page->window()->findChild<mobile::term::CommandsSheet *>();
    };

    b.runUntil(QStringLiteral("f=$(mktemp); stty raw -echo; echo READY; head -c 7 > $f; stty sane; od -c -w8 $f; "
                              "rm $f; echo DONE"),
               QStringLiteral("READY"));
    b.tap(QStringLiteral("ctrl"));
    mobile::term::CommandsSheet *sheet = openMore();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("commands-ask"))) << "command assist is on by default";
    EXPECT_TRUE(b.page->window()->grab().save(pageShot(QStringLiteral("phone-commands-sheet.png"))));
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("more-key-f5")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::spinUntil([&] { return b.shows(QStringLiteral("DONE")); }, 15000))
        << pageScreenText(b.session()).toStdString();
    EXPECT_EQ(odTokens(pageScreenText(b.session())), (QStringList{"033", "[", "1", "5", ";", "5", "~"}));
    EXPECT_FALSE(b.page->view()->stickyCtrl().on()) << "the key used the armed Ctrl";

    sheet = openMore();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("command-row-0")), Qt::LeftButton);
    EXPECT_TRUE(testing_support::spinUntil([&] { return b.shows(QStringLiteral("saved-42")); }, 15000))
        << pageScreenText(b.session()).toStdString();
}

TEST(PhoneKeyBar, ADragAlongTheStripScrollsItsKeysIntoSightAndKeepsThemShown)
{
    BarWorld b({"esc",   "ctrl",   "left",  "down",  "up",    "right", "sym:|", "sym:/", "sym:~", "sym:-", "sym:_",
                "sym:$", "sym:\\", "sym::", "sym:*", "sym:&", "f1",    "f2",    "f3",    "f4",    "f5"});
    ASSERT_TRUE(b.bar());
    KeyCap *first = b.bar()->cap(QStringLiteral("sym:|"));
    KeyCap *last = b.bar()->cap(QStringLiteral("f5"));
    ASSERT_TRUE(first && last);
    auto *strip = b.bar()->findChild<QScrollArea *>(QStringLiteral("key-strip"));
    ASSERT_TRUE(strip);
    const auto inSight = [&](KeyCap *cap) {
        const QRect seen(cap->mapTo(strip->viewport(), QPoint()), cap->size());
        return cap->isVisible() && strip->viewport()->rect().contains(seen.center());
    };
    ASSERT_TRUE(inSight(first));
    ASSERT_FALSE(inSight(last)) << "the last key lies beyond the strip's end";

    // A finger down on the first key of the strip, slid left by the strip's width and lifted.
    const QPoint from = first->rect().center();
    const int across = strip->viewport()->width() + last->width() * 8;
    const auto send = [](QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    };
    send(first, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 10; ++step)
        send(first, QEvent::MouseMove, from - QPoint(across * step / 10, 0), Qt::LeftButton);
    send(first, QEvent::MouseButtonRelease, from - QPoint(across, 0), Qt::NoButton);
    QCoreApplication::processEvents();

    EXPECT_GT(strip->horizontalScrollBar()->value(), 0) << "the strip scrolled";
    EXPECT_TRUE(inSight(last)) << "the strip's end came into sight";
    EXPECT_EQ(b.bar()->cap(QStringLiteral("f5")), last) << "the drag kept the bar's keys";
}
