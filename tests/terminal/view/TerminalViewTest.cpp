// The terminal view's input against a recording core: keys under the Linux key model, text from
// input methods, the run and paste checks, mouse reports, selection clicks and scrolling.
#include "tests/terminal/session/FakeSessionCore.h"
#include "tests/terminal/session/SessionFrames.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "terminal/view/ViewClock.h"
#include "tests/support/AwaitTask.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace terminal;
using namespace session_frames;

namespace {

struct ViewFixture {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    TerminalSession session{QStringLiteral("web-1"), TerminalFont{}, TerminalTheme::defaultTheme(), core};
    TerminalView view{&session};

    ViewFixture()
    {
        view.resize(800, 480);
        view.show();
        view.setFocus();
        session.openLocal();
        QCoreApplication::processEvents();
        core->stream.push(wire::TerminalEventConnected{});
        QCoreApplication::processEvents();
        core->clear();
    }
    void modes(uint32_t modes)
    {
        core->stream.push(
            frameEvent({.cols = uint16_t(session.cols()), .rows = uint16_t(session.rows()), .modes = 0x800 | modes}));
    }
    QPoint cellCentre(int column, int row)
    {
        const CellMetrics m = view.cellMetrics();
        return QPoint(int((column + 0.5) * m.width), int((row + 0.5) * m.height));
    }
    QByteArray sent()
    {
        QByteArray all = core->written();
        core->clear();
        return all;
    }
};

TEST(TerminalViewKeys, LinuxKeyModel)
{
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Alt as Meta", Qt::Key_X, Qt::AltModifier, "x", "\x1bx"},
        {"Control", Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
        {"Control+Alt keeps its Control", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, "", "\x1b\x03"},
        {"Ctrl+Shift+C copies, sends nothing", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "C", ""},
        {"plain text through the layout", Qt::Key_A, Qt::NoModifier, "a", "a"},
        {"shifted symbol", Qt::Key_Exclam, Qt::ShiftModifier, "!", "!"},
        {"arrow", Qt::Key_Up, Qt::NoModifier, "", "\x1b[A"},
        {"Ctrl+Shift+arrow stays the terminal's", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, "",
         "\x1b[1;6C"},
        {"Tab is not focus navigation", Qt::Key_Tab, Qt::NoModifier, "\t", "\t"},
        {"Alt+Return: ESC then the run check's Return", Qt::Key_Return, Qt::AltModifier, "\r", "\x1b\r"},
    };
    for (const Case &c : cases) {
        ViewFixture f;
        QTest::keyClick(&f.view, Qt::Key(c.key), c.mods);
        // keyClick carries no text for symbols: send the event the way a layout does.
        if (!c.text.isEmpty() && c.key == Qt::Key_Exclam) {
            f.core->clear();
            QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
            QApplication::sendEvent(&f.view, &press);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(f.sent(), c.bytes) << c.name;
    }
}

TEST(TerminalViewKeys, CapsLockRemappingAndFocusReports)
{
    ViewFixture f;
    f.view.setTouchOptions({.capsLock = CapsLockAs::escape});
    QTest::keyPress(&f.view, Qt::Key_CapsLock);
    QTest::keyRelease(&f.view, Qt::Key_CapsLock);
    EXPECT_EQ(f.sent(), QByteArray("\x1b"));

    f.view.setTouchOptions({.capsLock = CapsLockAs::control});
    QTest::keyPress(&f.view, Qt::Key_CapsLock);
    QTest::keyClick(&f.view, Qt::Key_C);
    QTest::keyRelease(&f.view, Qt::Key_CapsLock);
    EXPECT_EQ(f.sent(), QByteArray("\x03"));

    f.modes(mode::focusReport);
    f.core->clear();
    f.view.clearFocus();
    f.view.setFocus();
    EXPECT_EQ(f.sent(), QByteArray("\x1b[O\x1b[I"));
}

TEST(TerminalViewKeys, InputMethodTextAndStickyControl)
{
    ViewFixture f;
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(&f.view, &composing);
    EXPECT_EQ(f.view.preedit(), QStringLiteral("ni"));
    QTest::keyClick(&f.view, Qt::Key_A);
    EXPECT_TRUE(f.sent().isEmpty()) << "keys go to the input method while it composes";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(&f.view, &commit);
    EXPECT_TRUE(f.view.preedit().isEmpty());
    EXPECT_EQ(f.sent(), QStringLiteral("你").toUtf8());

    f.view.stickyCtrl().tap();
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("cd"));
    QApplication::sendEvent(&f.view, &typed);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.sent(), QByteArray("\x03") + "d");
    EXPECT_FALSE(f.view.stickyCtrl().on());
}

TEST(TerminalViewGuard, ADangerousReturnOnProductionIsAskedAndALaterLineHeldBack)
{
    ViewFixture f;
    f.session.settings().production = true;
    f.core->line = wire::InputLine{"rm -rf /", true};
    f.core->commandWarning = wire::Warning{"rm", 1, "Deletes everything", "", true};
    std::vector<InputGuard::Question> asked;
    f.session.hooks().confirmInput = [&](InputGuard::Question q) -> QCoro::Task<bool> {
        asked.push_back(q);
        co_return false;
    };
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("rm -rf /\nls"));
    QApplication::sendEvent(&f.view, &typed);
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Run this on production?"));
    EXPECT_EQ(asked[0].lines.value(0), QStringLiteral("On web-1"));
    EXPECT_EQ(f.sent(), QByteArray("rm -rf /")) << "the refused Return and the line after it are not sent";
}

// The core words its warnings in English; the question shows them in the locale's language, and a
// warning the table does not know keeps the core's words.
TEST(TerminalViewGuard, WarningLinesReadInTheLocalesLanguage)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    ViewFixture f;
    f.session.settings().production = true;
    f.core->pasteCheck.warnings = {
        wire::Warning{"guard.rm-recursive-force", 1, "Recursive forced delete", "Everything goes.", true},
        wire::Warning{"own-rule", 1, "Deletes everything", "", true}};
    std::vector<InputGuard::Question> asked;
    f.session.hooks().confirmInput = [&](InputGuard::Question q) -> QCoro::Task<bool> {
        asked.push_back(q);
        co_return false;
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("rm -rf ./build"));
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QLocale::setDefault(before);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Incollare questo testo?"));
    EXPECT_EQ(
        asked[0].lines,
        (QStringList{QStringLiteral("Su web-1"),
                     QStringLiteral("Eliminazione ricorsiva forzata. Questo elimina tutto ciò che si trova sotto la "
                                    "destinazione senza chiedere, e non si può annullare."),
                     QStringLiteral("Deletes everything")}));
    EXPECT_TRUE(f.sent().isEmpty());
}

TEST(TerminalViewGuard, EveryPasteIsCleanedEvenWithoutAConfirmation)
{
    ViewFixture f;
    f.core->pasteCheck.hidden = true;
    QGuiApplication::clipboard()->setText(QStringLiteral("echo\u200B hi"));
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.sent(), QByteArray("echo hi"));

    // With a confirmation, what it shows is what is pasted.
    QString shown;
    f.session.hooks().confirmInput = [&](InputGuard::Question q) -> QCoro::Task<bool> {
        shown = q.body;
        co_return true;
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("ls\u200B -l"));
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringLiteral("ls -l"));
    EXPECT_EQ(f.sent(), QByteArray("ls -l"));
}

TEST(TerminalViewPointer, MouseReportsKeepTheirModifiers)
{
    ViewFixture f;
    f.modes(mode::mousePress | mode::mouseSgr);
    f.core->clear();
    QTest::mousePress(&f.view, Qt::LeftButton, Qt::ControlModifier, f.cellCentre(0, 0));
    QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::ControlModifier, f.cellCentre(0, 0));
    EXPECT_EQ(f.sent(), QByteArray("\x1b[<16;1;1M\x1b[<16;1;1m"));

    f.modes(mode::mousePress);
    f.core->clear();
    QTest::mousePress(&f.view, Qt::LeftButton, Qt::ControlModifier, f.cellCentre(2, 1));
    QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::ControlModifier, f.cellCentre(2, 1));
    EXPECT_EQ(f.sent(), QByteArray("\x1b[M\x30\x23\x22\x1b[M\x33\x23\x22")) << "the release keeps Control (16)";

    // Shift lets the user select in a program that takes the mouse.
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::ShiftModifier, f.cellCentre(3, 2));
    EXPECT_TRUE(f.core->written().isEmpty());
    EXPECT_FALSE(f.core->named("selectClear").empty());
}

// A clock moved by hand: timers due within a step fire in order, each seeing its own time. With
// a tick, every reading also moves it on by that much (so that a paint takes time).
class ManualClock final : public ViewClock {
public:
    qint64 now() const override { return _now += _tick; }
    void setTick(qint64 ms) { _tick = ms; }
    void advance(qint64 ms)
    {
        const qint64 until = _now + ms;
        for (;;) {
            auto next = std::min_element(_due.begin(), _due.end(),
                                         [](const auto &a, const auto &b) { return a.second < b.second; });
            if (next == _due.end() || next->second > until) break;
            ClockTimer *timer = next->first;
            _now = next->second;
            _due.erase(next);
            timer->fire();
        }
        _now = until;
    }

protected:
    void arm(ClockTimer &timer, int ms) override { _due[&timer] = _now + ms; }
    void disarm(ClockTimer &timer) override { _due.erase(&timer); }

private:
    mutable qint64 _now = 1000;
    qint64 _tick = 0;
    std::map<ClockTimer *, qint64> _due;
};

struct TimedView {
    ManualClock clock;
    ViewFixture f;
    TimedView() { f.view.setClock(clock); }
};

TEST(TerminalViewPointer, ClicksSelectWordsLinesAndStartOver)
{
    TimedView t;
    ViewFixture &f = t.f;
    const QPoint at = f.cellCentre(4, 3);
    for (int i = 0; i < 4; ++i) QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, at);
    std::vector<int64_t> modes;
    for (const auto &c : f.core->named("selectStart")) modes.push_back(c.args[3]);
    EXPECT_EQ(modes, (std::vector<int64_t>{1, 2})) << "double: word, triple: line; the fourth is a plain click";
    EXPECT_EQ(f.core->named("selectClear").size(), 2u);

    // Past the multi-click interval a press at the same place is a single click again.
    t.clock.advance(TerminalView::multiClickMs);
    f.core->clear();
    QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(&f.view, f.cellCentre(6, 3));
    QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, f.cellCentre(6, 3));
    ASSERT_EQ(f.core->named("selectStart").size(), 1u);
    EXPECT_EQ(f.core->named("selectStart")[0].args, (std::vector<int64_t>{4, 3, 0, 0}))
        << "a plain drag from the clicked cell, not a word";
    EXPECT_EQ(f.core->named("selectUpdate").back().args[0], 6);
}

TEST(TerminalViewPointer, WheelInAFullScreenProgramSendsCursorKeys)
{
    ViewFixture f;
    f.modes(mode::altScreen | mode::altScroll | mode::appCursor);
    f.core->clear();
    QWheelEvent wheel(QPointF(50, 50), f.view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.view, &wheel);
    const auto writes = f.core->named("write");
    ASSERT_EQ(writes.size(), 1u) << "one write";
    EXPECT_EQ(writes[0].bytes, QByteArray("\x1bOB\x1bOB\x1bOB"));
}

TEST(TerminalViewPointer, PixelScrollingStaysInsideTheHistory)
{
    ViewFixture f;
    const CellMetrics m = f.view.cellMetrics();
    f.core->stream.push(
        frameEvent({.cols = uint16_t(f.session.cols()), .rows = uint16_t(f.session.rows()), .scrollback = 2}));
    f.core->clear();
    // Towards older output by a third of a row: no whole row yet, only the pixel offset.
    QWheelEvent small(QPointF(50, 50), QPointF(50, 50), QPoint(0, int(m.height / 3)), QPoint(0, 40), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.view, &small);
    EXPECT_TRUE(f.core->named("scrollNow").empty());
    EXPECT_EQ(f.view.scrollTick(), 1);

    // Far past the end of the history: the core is asked for two rows, never more.
    f.core->scrollFrame = vec(frameBytes(
        {.cols = uint16_t(f.session.cols()), .rows = uint16_t(f.session.rows()), .offset = 2, .scrollback = 2}));
    QWheelEvent far(QPointF(50, 50), QPointF(50, 50), QPoint(0, int(m.height * 10)), QPoint(0, 1200), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.view, &far);
    ASSERT_EQ(f.core->named("scrollNow").size(), 1u);
    EXPECT_EQ(f.core->named("scrollNow")[0].args[1], 2);
    EXPECT_EQ(f.session.renderer().pixelOffset(), 0.0);
}

TEST(TerminalViewPointer, LinksShowOnHoverAndOpenOnControlClick)
{
    ViewFixture f;
    f.core->links[{2, 1}] = "https://example.com/docs";
    f.core->links[{5, 1}] = "file:///tmp/a%20b.txt";
    f.core->links[{7, 1}] = "mailto:someone@example.com";
    auto hover = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, f.view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&f.view, &move);
    };
    hover(f.cellCentre(2, 1));
    EXPECT_EQ(f.view.linkTarget(), QStringLiteral("https://example.com/docs"));
    const size_t asked = f.core->named("linkAt").size();
    hover(f.cellCentre(2, 1) + QPoint(1, 0));
    EXPECT_EQ(f.core->named("linkAt").size(), asked) << "the same cell is not asked again";
    hover(f.cellCentre(7, 1));
    EXPECT_FALSE(f.view.linkTarget().has_value()) << "only web links show their address";

    QString opened;
    f.session.hooks().onFileLink = [&](const QString &path) { opened = path; };
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::ControlModifier, f.cellCentre(5, 1));
    EXPECT_EQ(opened, QStringLiteral("/tmp/a b.txt"));

    QString browsed;
    f.view.callbacks().openInBrowser = [&](const QString &url) { browsed = url; };
    f.core->selection = "https://example.com/docs";
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::ControlModifier, f.cellCentre(2, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(browsed, QStringLiteral("https://example.com/docs"));
    EXPECT_EQ(f.core->named("selectClear").size(), 1u) << "reading the link's text leaves no selection";

    // A link whose text shows another address asks first, in the locale's language.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    std::vector<InputGuard::Question> questions;
    f.session.hooks().confirmInput = [&](InputGuard::Question q) -> QCoro::Task<bool> {
        questions.push_back(q);
        co_return false;
    };
    browsed.clear();
    f.core->selection = "https://bank.example";
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::ControlModifier, f.cellCentre(2, 1));
    QCoreApplication::processEvents();
    QLocale::setDefault(before);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Ouvrir ce lien ?"));
    EXPECT_EQ(questions[0].confirmLabel, QStringLiteral("Ouvrir"));
    EXPECT_TRUE(browsed.isEmpty()) << "declined";
}

TEST(TerminalViewTouch, ArrowsDoubleTapAndLongPress)
{
    static QPointingDevice *touchscreen = QTest::createTouchDevice();
    {
        ViewFixture f;
        f.view.setTouchOptions({.swipe = TouchSwipe::arrows});
        f.modes(mode::appCursor);
        f.core->clear();
        QTest::touchEvent(&f.view, touchscreen).press(0, QPoint(100, 100));
        QTest::touchEvent(&f.view, touchscreen).move(0, QPoint(140, 100));
        QTest::touchEvent(&f.view, touchscreen).release(0, QPoint(140, 100));
        EXPECT_EQ(f.sent(), QByteArray("\x1bOC\x1bOC")) << "40 pixels at 18 a key: two keys, the rest dropped";
    }
    {
        ViewFixture f;
        f.view.setTouchOptions({.doubleTapTab = true});
        int taps = 0;
        f.view.callbacks().onTap = [&] {
            ++taps;
            return true;
        };
        for (int i = 0; i < 2; ++i) {
            QTest::touchEvent(&f.view, touchscreen).press(0, QPoint(60, 60));
            QTest::touchEvent(&f.view, touchscreen).release(0, QPoint(60, 60));
        }
        EXPECT_EQ(f.sent(), QByteArray("\t"));
        EXPECT_EQ(taps, 1) << "the first tap still does its own tap";
        f.core->secretAsked = true;
        for (int i = 0; i < 2; ++i) {
            QTest::touchEvent(&f.view, touchscreen).press(0, QPoint(60, 60));
            QTest::touchEvent(&f.view, touchscreen).release(0, QPoint(60, 60));
        }
        EXPECT_TRUE(f.sent().isEmpty()) << "no Tab into a password prompt";
    }
    {
        ViewFixture f;
        QTest::touchEvent(&f.view, touchscreen).press(0, f.cellCentre(3, 2));
        ASSERT_TRUE(testing_support::spinUntil([&] { return !f.core->named("selectStart").empty(); }, 3000));
        EXPECT_EQ(f.core->named("selectStart")[0].args, (std::vector<int64_t>{3, 2, 0, 1})) << "a word at the finger";
        QTest::touchEvent(&f.view, touchscreen).release(0, f.cellCentre(3, 2));
    }
}

TEST(TerminalViewLayout, GridIsClampedAndTheSessionTold)
{
    ViewFixture f;
    QCoreApplication::processEvents();
    EXPECT_EQ(f.session.cols(), f.view.gridColumns());
    EXPECT_EQ(f.session.rows(), f.view.gridRows());
    f.view.resize(3, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.gridColumns(), 2);
    EXPECT_EQ(f.view.gridRows(), 1);
    // A huge box without a huge window: the same view at a hundredth of its size.
    f.view.resize(400, 400);
    f.view.setScale(0.01);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.gridColumns(), 1000);
    EXPECT_EQ(f.view.gridRows(), 1000);
}

TEST(TerminalViewTimers, CursorStopsBlinkingThirtySecondsAfterTheLastActivityAndStaysVisible)
{
    TimedView t;
    TerminalView &view = t.f.view;
    ASSERT_TRUE(view.hasFocus());
    ASSERT_TRUE(view.blinking());
    EXPECT_TRUE(view.cursorVisible());
    t.clock.advance(TerminalView::blinkMs);
    EXPECT_FALSE(view.cursorVisible()) << "the blink's off phase";

    // Output counts as activity without disturbing the blink's rhythm.
    t.clock.advance(300);
    t.f.modes(0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.blinking());
    // The last tick within 30 s of that output still blinks, here into the off phase...
    t.clock.advance(TerminalView::blinkStopMs - 300);
    EXPECT_TRUE(view.blinking());
    EXPECT_FALSE(view.cursorVisible());
    // ...and the first tick past 30 s stops the blink with the cursor shown, for good.
    t.clock.advance(TerminalView::blinkMs);
    EXPECT_FALSE(view.blinking());
    EXPECT_TRUE(view.cursorVisible());
    t.clock.advance(10 * TerminalView::blinkStopMs);
    EXPECT_FALSE(view.blinking());
    EXPECT_TRUE(view.cursorVisible());

    // Typing starts it again.
    QTest::keyClick(&view, Qt::Key_A);
    EXPECT_TRUE(view.blinking());
    t.clock.advance(TerminalView::blinkMs);
    EXPECT_FALSE(view.cursorVisible());
}

TEST(TerminalViewTimers, ScrollBarShowsFromTheFirstStepAndFadesAfterTheLast)
{
    TimedView t;
    TerminalView &view = t.f.view;
    const CellMetrics m = view.cellMetrics();
    t.f.core->stream.push(
        frameEvent({.cols = uint16_t(t.f.session.cols()), .rows = uint16_t(t.f.session.rows()), .scrollback = 40}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.scrollBarPresent());
    auto scrollStep = [&] {
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(0, int(m.height / 4)), QPoint(0, 30), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
    };

    const int frame = 16; // a fade ends on the first repaint after its time
    scrollStep();
    EXPECT_TRUE(view.scrollBarShown());
    EXPECT_TRUE(view.scrollBarPresent());
    t.clock.advance(TerminalView::scrollBarFadeInMs + frame);
    EXPECT_DOUBLE_EQ(view.scrollBarOpacity(), 1.0);

    // Each step puts the hiding off by another 900 ms.
    t.clock.advance(TerminalView::scrollBarHideMs - 100);
    scrollStep();
    t.clock.advance(TerminalView::scrollBarHideMs - 1);
    EXPECT_TRUE(view.scrollBarShown());
    EXPECT_DOUBLE_EQ(view.scrollBarOpacity(), 1.0);

    t.clock.advance(1);
    EXPECT_FALSE(view.scrollBarShown());
    EXPECT_TRUE(view.scrollBarPresent()) << "fading out";
    t.clock.advance(TerminalView::scrollBarFadeOutMs / 2);
    EXPECT_GT(view.scrollBarOpacity(), 0.3);
    EXPECT_LT(view.scrollBarOpacity(), 0.7);
    EXPECT_TRUE(view.scrollBarPresent());
    t.clock.advance(TerminalView::scrollBarFadeOutMs / 2 + frame);
    EXPECT_FALSE(view.scrollBarPresent());
    EXPECT_DOUBLE_EQ(view.scrollBarOpacity(), 0.0);

    // A step during the fade-out brings the bar back from where the fade had got to.
    scrollStep();
    t.clock.advance(TerminalView::scrollBarHideMs + TerminalView::scrollBarFadeOutMs / 2);
    scrollStep();
    EXPECT_TRUE(view.scrollBarShown());
    EXPECT_LT(view.scrollBarOpacity(), 1.0);
    t.clock.advance(TerminalView::scrollBarFadeInMs + frame);
    EXPECT_DOUBLE_EQ(view.scrollBarOpacity(), 1.0);
}

} // namespace

// After every frame the window shows exactly the session's screen, whichever way its rows were
// painted: recorded in place on the window's pixels (many rows at once), from their pictures,
// moved by a scroll, or only the rows a frame changed. The view sits inside its window, so a row
// painted at the wrong place or one left as it was would show.
TEST(TerminalViewPaint, EveryFrameLeavesTheWindowShowingTheScreen)
{
    auto core = std::make_shared<FakeSessionCore>();
    TerminalSession session{QStringLiteral("web-1"), TerminalFont{}, TerminalTheme::defaultTheme(), core};
    QWidget window;
    window.resize(860, 540);
    TerminalView view{&session, &window};
    view.setGeometry(23, 17, 800, 480);
    window.show();
    session.openLocal();
    QCoreApplication::processEvents();
    core->stream.push(wire::TerminalEventConnected{});
    QCoreApplication::processEvents();
    const int cols = session.cols(), rows = session.rows();
    ASSERT_GE(rows, 20);

    // Each row's text and colour, as the frames so far left them.
    std::vector<std::pair<QString, uint32_t>> screen(static_cast<size_t>(rows));
    auto line = [](int step, int row) { return QStringLiteral("step %1 row %2 | ").arg(step).arg(row).repeated(3); };
    auto put = [](FrameBuilder &b, int row, const std::pair<QString, uint32_t> &content) {
        b.row(uint16_t(row), content.first.isEmpty() ? 0 : 1);
        if (content.first.isEmpty()) return;
        b.run(0, uint16_t(content.first.size()), content.second);
        for (QChar c : content.first) b.cell(QString(c));
    };
    // kind 0 changes rows, 1 is a full frame, 2 scrolls the screen by `shift` first.
    auto send = [&](uint8_t kind, int32_t shift, const std::vector<int> &changed, int step) {
        if (kind == 2) {
            std::vector<std::pair<QString, uint32_t>> moved(screen.size());
            for (int row = 0; row < rows; ++row)
                if (row + shift >= 0 && row + shift < rows) moved[size_t(row + shift)] = screen[size_t(row)];
            screen = moved;
        }
        FrameBuilder b;
        b.header(kind, uint16_t(cols), uint16_t(rows), uint16_t(changed.size()), 0, 0, 0, 0);
        if (kind == 2) b.i32(shift);
        for (int row : changed) {
            screen[size_t(row)] = {line(step, row).left(cols), 0x01000000u | uint32_t((row + step) % 7 + 1)};
            put(b, row, screen[size_t(row)]);
        }
        core->stream.push(wire::TerminalEventFrame{vec(b.bytes())});
    };
    auto expected = [&] {
        FrameBuilder b;
        b.header(1, uint16_t(cols), uint16_t(rows), uint16_t(rows), 0, 0, 0, 0);
        for (int row = 0; row < rows; ++row) put(b, row, screen[size_t(row)]);
        TerminalRenderer reference(TerminalFont{}, TerminalTheme::defaultTheme());
        reference.apply(*TermFrame::decode(b.bytes()));
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(reference.theme().background);
        QPainter p(&image);
        reference.paintGrid(p, QSizeF(view.size()), 1.0);
        return image;
    };
    auto shown = [&] {
        QPixmap grabbed = window.screen()->grabWindow(window.winId(), view.x(), view.y(), view.width(), view.height());
        return grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto all = [&] {
        std::vector<int> every(static_cast<size_t>(rows));
        for (int row = 0; row < rows; ++row) every[size_t(row)] = row;
        return every;
    };

    struct Step {
        const char *what;
        uint8_t kind;
        int32_t shift;
        std::vector<int> changed;
    };
    const std::vector<Step> steps = {
        {"a full frame, every row at once", 1, 0, all()},
        {"three rows", 0, 0, {3, 4, 5}},
        {"a scroll by five with five new rows", 2, -5, {rows - 5, rows - 4, rows - 3, rows - 2, rows - 1}},
        {"ten rows at once", 0, 0, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a scroll by two moves rows painted in place", 2, -2, {rows - 2, rows - 1}},
        {"one row", 0, 0, {7}},
        {"a scroll by one", 2, -1, {rows - 1}},
        {"a new full screen", 1, 0, all()},
        {"the rows painted in place, moved again", 2, -3, {rows - 3, rows - 2, rows - 1}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        send(steps[i].kind, steps[i].shift, steps[i].changed, int(i));
        // A whole-screen change may wait for its turn (the view's share of the main thread).
        const QImage screenNow = expected();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == screenNow; }, 3000));
    }
    // Shown again whole, the rows painted in place come back from new pictures.
    const QImage screenNow = expected();
    const int before = view.paints();
    view.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.paints() > before; }, 3000));
    EXPECT_TRUE(shown() == screenNow) << "painted again whole";
}

// A pane whose screen keeps changing whole is painted in turns after an expensive whole paint:
// the frames meanwhile change only the model, and the turn's paint shows the latest. A frame that
// changes a few rows is painted at once.
TEST(TerminalViewPaint, WholeScreenChangesSoonAfterAWholePaintWaitForTheirTurn)
{
    TimedView t;
    ViewFixture &f = t.f;
    auto full = [&](const QString &text) {
        f.core->stream.push(frameEvent(
            {.cols = uint16_t(f.session.cols()), .rows = uint16_t(f.session.rows()), .kind = 1, .text = text}));
        QCoreApplication::processEvents();
    };
    auto paintNow = [&] {
        const int before = f.view.paints();
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.view.paints() > before; }, 3000));
    };
    t.clock.setTick(10); // every reading ten milliseconds on: the whole paint below takes ten
    f.view.update();
    paintNow();
    t.clock.setTick(0);
    const int painted = f.view.paints();
    full(QStringLiteral("first"));
    full(QStringLiteral("second"));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.paints(), painted) << "held back for its turn";
    EXPECT_EQ(f.session.renderer().rowText(0).trimmed(), QStringLiteral("second")) << "the model has every frame";

    f.core->stream.push(frameEvent({.cols = uint16_t(f.session.cols()),
                                    .rows = uint16_t(f.session.rows()),
                                    .text = QStringLiteral("row five"),
                                    .row = 5}));
    paintNow();
    EXPECT_EQ(f.view.paints(), painted + 1) << "a few rows are painted at once";

    t.clock.advance(TerminalView::floodPaintGapMs);
    paintNow();
    EXPECT_EQ(f.view.paints(), painted + 2) << "the turn came";
    t.clock.advance(TerminalView::floodPaintGapMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.paints(), painted + 2) << "one paint for the frames held back";
}

// Two panes of one window, one flooding: a key's echo is painted as its frame is applied, before
// the other pane's screen-wide change, which then comes in bands of rows, each in a paint of its own, and shows the
// whole screen at the end; a key that is not echoed holds the other pane back only echoWaitMs.
TEST(TerminalViewPaint, AKeysEchoIsPaintedBeforeAnotherPanesWholeChange)
{
    struct Pane {
        ManualClock clock;
        std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
        TerminalSession session;
        TerminalView view;
        Pane(const QString &id, QWidget *window)
            : session{id, TerminalFont{}, TerminalTheme::defaultTheme(), core}, view{&session, window}
        {
            view.setClock(clock);
        }
        void push(uint8_t kind, const QString &text)
        {
            core->stream.push(frameEvent(
                {.cols = uint16_t(session.cols()), .rows = uint16_t(session.rows()), .kind = kind, .text = text}));
        }
    };
    QWidget window;
    window.resize(1000, 480);
    Pane typed(QStringLiteral("typed"), &window), flood(QStringLiteral("flood"), &window);
    typed.view.setGeometry(0, 0, 500, 480);
    flood.view.setGeometry(500, 0, 500, 480);
    window.show();
    for (Pane *pane : {&typed, &flood}) {
        pane->session.openLocal();
        QCoreApplication::processEvents();
        pane->core->stream.push(wire::TerminalEventConnected{});
        QCoreApplication::processEvents();
    }
    ASSERT_GE(flood.session.rows(), 10);

    // Which pane each paint was of, and what it covered.
    std::vector<std::pair<const QWidget *, QRect>> paints;
    struct PaintSpy : QObject {
        std::vector<std::pair<const QWidget *, QRect>> *paints;
        explicit PaintSpy(std::vector<std::pair<const QWidget *, QRect>> *p) : paints(p) { }
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                paints->emplace_back(static_cast<QWidget *>(o), static_cast<QPaintEvent *>(e)->rect());
            return false;
        }
    } spy(&paints);
    typed.view.installEventFilter(&spy);
    flood.view.installEventFilter(&spy);
    auto shown = [&](const TerminalView &view) {
        return window.screen()
            ->grabWindow(window.winId(), view.x(), view.y(), view.width(), view.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto whole = [](TerminalView &view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    auto floodPaints = [&] {
        return std::count_if(paints.begin(), paints.end(), [&](const auto &p) { return p.first == &flood.view; });
    };

    // The flooding pane's paints are expensive: every clock reading ten milliseconds on.
    flood.clock.setTick(10);
    flood.push(1, QStringLiteral("flood zero"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return floodPaints() > 0; }, 3000));

    struct Case {
        const char *what;
        bool echoed;
    };
    for (const Case &c : {Case{"a key echoed", true}, Case{"a key not echoed", false}}) {
        SCOPED_TRACE(c.what);
        paints.clear();
        QTest::keyClick(&typed.view, Qt::Key_X);
        EXPECT_EQ(typed.core->written(), QByteArray("x"));
        typed.core->clear();
        flood.push(1, QStringLiteral("flood %1").arg(c.what));
        flood.clock.advance(TerminalView::floodPaintGapMs);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(floodPaints(), 0) << "held for the typed pane's echo";

        if (c.echoed) {
            const int typedBefore = typed.view.paints();
            typed.core->stream.push(frameEvent({.cols = uint16_t(typed.session.cols()),
                                                .rows = uint16_t(typed.session.rows()),
                                                .text = QStringLiteral("x")}));
            EXPECT_GT(typed.view.paints(), typedBefore) << "painted as its frame is applied, ahead of queued work";
        } else {
            typed.clock.advance(TerminalView::echoWaitMs);
        }
        // The last band reaches the pane's foot.
        const auto lastBand = [&] {
            return std::any_of(paints.begin(), paints.end(), [&](const auto &p) {
                return p.first == &flood.view && p.second.bottom() == flood.view.height() - 1;
            });
        };
        ASSERT_TRUE(QTest::qWaitFor(lastBand, 3000));
        if (c.echoed) {
            EXPECT_EQ(paints.front().first, &typed.view) << "the echo first";
        }
        EXPECT_GE(floodPaints(), 2);
        for (const auto &[view, rect] : paints) {
            if (view == &flood.view) {
                EXPECT_LT(rect.height(), flood.view.height()) << "a band, not the whole pane";
            }
        }
        EXPECT_TRUE(shown(flood.view) == whole(flood.view)) << "the bands show the whole screen";
    }
}

// A frame repaints the mark strip and the scroll bar's thumb only where they change, so that a
// keystroke's echo repaints its row and not every row beside the full-height strips; a mark that
// changes its state, or a thumb moved by new history, leaves no stale pixel behind.
TEST(TerminalViewPaint, AFrameRepaintsTheSideStripsOnlyWhereTheyChange)
{
    ManualClock clock;
    auto core = std::make_shared<FakeSessionCore>();
    TerminalSession session{QStringLiteral("web-1"), TerminalFont{}, TerminalTheme::defaultTheme(), core};
    QWidget window;
    window.resize(860, 540);
    TerminalView view{&session, &window};
    view.setClock(clock);
    view.setGeometry(23, 17, 800, 480);
    window.show();
    session.openLocal();
    QCoreApplication::processEvents();
    core->stream.push(wire::TerminalEventConnected{});
    QCoreApplication::processEvents();
    const int cols = session.cols(), rows = session.rows();
    ASSERT_GE(rows, 20);

    QRegion painted;
    struct PaintSpy : QObject {
        QRegion *region;
        explicit PaintSpy(QRegion *r) : region(r) { }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) *region += static_cast<QPaintEvent *>(e)->region();
            return false;
        }
    } spy(&painted);
    view.installEventFilter(&spy);

    // kind 1 is a full frame; marks are (row, state: 1 running, 2 succeeded).
    auto send = [&](uint8_t kind, std::vector<int> changed, std::vector<std::pair<int, int>> marks, uint32_t offset,
                    uint32_t scrollback) {
        FrameBuilder b;
        b.header(kind, uint16_t(cols), uint16_t(rows), uint16_t(changed.size()), 0, 10, 0,
                 wire::frame::mode::kCursorVisible, offset, scrollback);
        for (int row : changed) {
            const QString text = QStringLiteral("row %1 after %2 lines of history").arg(row).arg(scrollback);
            b.row(uint16_t(row), 1).run(0, uint16_t(text.size()), 0x01000002u);
            for (QChar c : text) b.cell(QString(c));
        }
        b.u16(uint16_t(marks.size()));
        for (const auto &[row, state] : marks) b.u16(uint16_t(row)).u8(uint8_t(state));
        b.u8(0).u32(0);
        painted = QRegion();
        const int before = view.paints();
        core->stream.push(wire::TerminalEventFrame{vec(b.bytes())});
        QCoreApplication::processEvents();
        // A whole-screen change may wait for its turn (the test moves the clock on); rows are
        // painted at once.
        if (kind == 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return view.paints() > before; }, 3000));
        }
    };
    auto shown = [&] {
        return window.screen()
            ->grabWindow(window.winId(), view.x(), view.y(), view.width(), view.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto whole = [&] { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const CellMetrics m = view.cellMetrics();
    auto rowBand = [&](int row) { return QRect(0, int(row * m.height), view.width(), int(m.height)); };

    std::vector<int> every(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) every[size_t(row)] = row;
    send(1, every, {{2, 1}, {15, 2}}, 0, 40);
    clock.advance(TerminalView::floodPaintGapMs);
    QCoreApplication::processEvents();

    send(0, {10}, {{2, 1}, {15, 2}}, 0, 40);
    EXPECT_TRUE(painted.intersects(rowBand(10)));
    for (int row : {2, 5, 15, rows - 1})
        EXPECT_FALSE(painted.intersects(rowBand(row))) << "row " << row << " reached by an echo's paint";
    EXPECT_TRUE(shown() == whole());

    send(0, {10}, {{2, 2}, {15, 2}}, 0, 40);
    EXPECT_TRUE(painted.intersects(rowBand(2))) << "the mark that changed";
    EXPECT_FALSE(painted.intersects(rowBand(15))) << "the mark that did not";
    EXPECT_TRUE(shown() == whole()) << "the mark shows its new state";
    send(0, {10}, {{15, 2}}, 0, 40);
    EXPECT_TRUE(shown() == whole()) << "a mark gone leaves nothing behind";

    // The bar shown by a step back into the history, then moved by new lines meanwhile.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(0, int(std::ceil(m.height))), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    clock.advance(TerminalView::scrollBarFadeInMs + 16);
    send(1, every, {{15, 2}}, 1, 40);
    clock.advance(TerminalView::floodPaintGapMs);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.scrollBarPresent());
    EXPECT_TRUE(shown() == whole());
    for (uint32_t back : {48u, 400u}) {
        send(0, {10}, {{15, 2}}, 1, back);
        EXPECT_TRUE(shown() == whole()) << "the thumb moved for " << back << " lines of history";
    }
}

// A screen reader reads the terminal as a Terminal whose text is the rows it shows; the view had
// no text at all, so neither a screen reader nor anything reading the accessibility tree saw it.
TEST(TerminalViewAccessible, TheShownRowsAreItsText)
{
    ViewFixture f;
    f.core->stream.push(frameEvent({.cols = uint16_t(f.session.cols()),
                                    .rows = uint16_t(f.session.rows()),
                                    .kind = 1,
                                    .text = QStringLiteral("$ echo hi")}));
    f.core->stream.push(frameEvent({.cols = uint16_t(f.session.cols()),
                                    .rows = uint16_t(f.session.rows()),
                                    .text = QStringLiteral("hi"),
                                    .row = 1}));
    QCoreApplication::processEvents();
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(&f.view);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Terminal);
    QAccessibleTextInterface *text = spoken->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("$ echo hi\nhi"));
    EXPECT_EQ(text->text(2, 6), QStringLiteral("echo"));
}
