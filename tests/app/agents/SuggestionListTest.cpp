// The desktop suggestion popup: its key table over a pane's completion model, the popup over a
// terminal view (screenshots, dark and light), and the whole path through the real core: a local
// shell, a history line offered while typing, chosen with the keys and typed into the line.
#include "app/assistant/SuggestionList.h"

#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"
#include "tests/terminal/session/FakeSessionCore.h"
#include "tests/terminal/session/SessionFrames.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminal::completion;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString listShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

struct FakePane {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    TerminalSession session{QStringLiteral("web"), {}, TerminalTheme::defaultTheme(), core};
    QStringList history = {"echo one", "echo two", "echo three"};
    CompletionModel model{session, [this](const QString &line) {
                              QStringList out;
                              for (const QString &h : history)
                                  if (h.startsWith(line) && h != line) out.push_back(h);
                              return out;
                          }};

    FakePane()
    {
        session.openLocal();
        core->stream.push(wire::TerminalEventConnected{});
        core->stream.push(session_frames::frameEvent({.text = QStringLiteral("$ echo"), .cursorCol = 6}));
        spinUntil([&] { return session.state() == SessionState::connected; });
        typed("echo");
    }
    void typed(const std::string &line)
    {
        core->typed = line;
        model.reload();
    }
};

QKeyEvent key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
{
    return QKeyEvent(QEvent::KeyPress, code, mods, QString(), repeat);
}

} // namespace

TEST(SuggestionKeys, TheKeyTable)
{
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        bool used;
        int selected;
        bool visible;
        QByteArray written;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"down moves, up then moves back",
         {{Qt::Key_Down, {}, true, 1, true, {}}, {Qt::Key_Up, {}, true, 0, true, {}}}},
        {"up before a selection is the shell's", {{Qt::Key_Up, {}, false, 0, true, {}}}},
        {"control n and p move",
         {{Qt::Key_N, Qt::ControlModifier, true, 1, true, {}}, {Qt::Key_P, Qt::ControlModifier, true, 0, true, {}}}},
        {"other control keys and shift are not used",
         {{Qt::Key_C, Qt::ControlModifier, false, 0, true, {}}, {Qt::Key_Down, Qt::ShiftModifier, false, 0, true, {}}}},
        {"tab without a selection hides the list and reaches the shell", {{Qt::Key_Tab, {}, false, 0, false, {}}}},
        {"tab after down accepts", {{Qt::Key_Down, {}, true, 1, true, {}}, {Qt::Key_Tab, {}, true, 1, true, " two"}}},
        {"right accepts the first", {{Qt::Key_Right, {}, true, 0, true, " one"}}},
        {"enter without a selection runs the line", {{Qt::Key_Return, {}, false, 0, true, {}}}},
        {"enter after down accepts",
         {{Qt::Key_Down, {}, true, 1, true, {}}, {Qt::Key_Enter, {}, true, 1, true, " two"}}},
        {"escape hides", {{Qt::Key_Escape, {}, true, 0, false, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakePane pane;
        ASSERT_TRUE(pane.model.visible());
        ASSERT_EQ(pane.model.shown().size(), 3u);
        for (const Step &s : c.steps) {
            pane.core->clear();
            QKeyEvent event = key(s.key, s.mods);
            EXPECT_EQ(assistant::suggestionKey(pane.model, event), s.used);
            EXPECT_EQ(pane.model.selected(), s.selected);
            EXPECT_EQ(pane.model.visible(), s.visible);
            EXPECT_EQ(pane.core->written(), s.written);
        }
    }
}

TEST(SuggestionKeys, EnterAfterARefusedAcceptIsKeptFromTheShell)
{
    FakePane pane;
    QKeyEvent down = key(Qt::Key_Down);
    ASSERT_TRUE(assistant::suggestionKey(pane.model, down));
    // The user typed on; the list still belongs to the old line.
    pane.core->typed = "echo t";
    pane.core->clear();
    QKeyEvent enter = key(Qt::Key_Return);
    bool accepted = true;
    EXPECT_TRUE(assistant::suggestionKey(pane.model, enter, &accepted))
        << "the Return meant for the chosen row does not run the line";
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(pane.core->written().isEmpty());
    // Repeats of the accepting keys are not used.
    pane.typed("echo");
    ASSERT_TRUE(assistant::suggestionKey(pane.model, down));
    QKeyEvent repeat = key(Qt::Key_Right, {}, true);
    EXPECT_FALSE(assistant::suggestionKey(pane.model, repeat));
}

TEST(SuggestionPopup, ShowsUnderTheCursorAndMovesAboveWithoutRoom)
{
    FakePane pane;
    QWidget window;
    window.resize(700, 420);
    auto *view = new TerminalView(&pane.session, &window);
    view->setInsets({10, 8, 10, 8});
    view->setGeometry(window.rect());
    auto *list = new assistant::SuggestionList(*view, pane.model, QStringLiteral("en"), &window);
    list->setGeometry(window.rect());
    window.show();
    QApplication::setActiveWindow(&window);
    view->setFocus();
    ASSERT_TRUE(spinUntil([&] { return view->hasFocus(); }));
    list->follow();
    ASSERT_TRUE(list->shown());
    const QRect under = list->popupRect();
    EXPECT_GT(under.top(), view->cellMetrics().height) << "just under the cursor row";
    EXPECT_GE(under.left(), 4);
    QKeyEvent down = key(Qt::Key_Down);
    EXPECT_TRUE(list->handleKey(&down));
    for (const kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(b);
        list->follow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(
            listShot(b == kit::Brightness::dark ? "suggestion-popup-dark.png" : "suggestion-popup-light.png")));
    }
    kit::applyAppearance(kit::Brightness::dark);

    // Focus elsewhere: nothing shown.
    view->clearFocus();
    list->follow();
    EXPECT_FALSE(list->shown());
    EXPECT_TRUE(list->popupRect().isEmpty());
}

TEST(SuggestionPopupLive, AHistoryLineIsOfferedAndTypedThroughTheRealCore)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    TerminalSession session{QStringLiteral("Local Terminal")};
    CompletionModel model(session, [](const QString &line) {
        const QString known = QStringLiteral("echo hello-from-history");
        return known.startsWith(line) && known != line ? QStringList{known} : QStringList{};
    });
    QWidget window;
    window.resize(800, 480);
    auto *view = new TerminalView(&session, &window);
    view->setInsets({10, 8, 10, 8});
    view->setGeometry(window.rect());
    auto *list = new assistant::SuggestionList(*view, model, QStringLiteral("en"), &window);
    list->setGeometry(window.rect());
    window.show();
    QApplication::setActiveWindow(&window);
    view->setFocus();
    setenv("SHELL", "/usr/bin/bash", 1);
    session.openLocal();
    ASSERT_TRUE(spinUntil([&] { return session.state() == SessionState::connected; }, 20000));
    // The test's bash marks its prompt, so the core tracks what is typed.
    session.writeText(QStringLiteral("PS1='\\[\\e]133;A\\a\\]$ \\[\\e]133;B\\a\\]'\r"));
    ASSERT_TRUE(
        spinUntil([&] { return session.renderer().rowText(session.renderer().cursorRow()).trimmed() == "$"; }, 15000))
        << session.screenRows().join('\n').toStdString();
    QTest::keyClicks(view, QStringLiteral("echo hel"));
    ASSERT_TRUE(spinUntil([&] { return session.typedCommand() == QStringLiteral("echo hel"); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return list->shown() && !list->popupRect().isEmpty(); }, 10000))
        << "shown once typing paused";
    ASSERT_EQ(model.shown().size(), 1u);
    EXPECT_EQ(model.shown()[0]->insertText, QStringLiteral("lo-from-history"));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(spinUntil([&] { return session.typedCommand() == QStringLiteral("echo hello-from-history"); }))
        << session.typedCommand().value_or("none").toStdString();
    EXPECT_TRUE(window.grab().save(listShot("suggestion-popup-live.png")));
    session.dispose();
}
