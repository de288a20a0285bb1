// The code view over its controller: the highlighter colours each token kind and nothing past
// the colouring limit or in plain text, the text comes back exactly as it was put, Tab and
// Shift+Tab indent by the file's unit, the shortcuts run once per press, and the caret moves by
// the view's own rules.

#include "app/editor/code/CodeController.h"
#include "app/editor/code/CodeEditor.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace code_view_test {

using namespace editor;

// The foreground colour the highlighter gave the character at `column` of line `line`.
QColor colourAt(CodeController &controller, int line, int column)
{
    const QTextBlock block = controller.document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length) return range.format.foreground().color();
    return {};
}

TEST(CodeViewColours, EachKindInItsColourAndNoneWhenOff)
{
    CodeController controller(Lang::env);
    CodeEditor view(&controller, {});
    const CodeColors colors = CodeColors::fromPalette();
    controller.setText(QStringLiteral("export PATH=$HOME/bin # note\n\"quoted\"\n"));
    EXPECT_TRUE(controller.highlights());
    EXPECT_EQ(colourAt(controller, 0, 0), colors.keyword);
    EXPECT_EQ(colourAt(controller, 0, 8), colors.key);
    EXPECT_EQ(colourAt(controller, 0, 13), colors.variable);
    EXPECT_EQ(colourAt(controller, 0, 24), colors.comment);
    EXPECT_EQ(colourAt(controller, 1, 2), colors.string);
    EXPECT_FALSE(colourAt(controller, 0, 18).isValid()); // "/bin" has no token

    // Past the limit the colours go at once, and come back below it.
    QTextCursor end(controller.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString(int(kColourLimit), QLatin1Char('x')));
    EXPECT_FALSE(controller.highlights());
    EXPECT_FALSE(colourAt(controller, 0, 0).isValid());
    end.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 1000);
    end.removeSelectedText();
    EXPECT_TRUE(controller.highlights());
    EXPECT_EQ(colourAt(controller, 0, 0), colors.keyword);

    controller.setLang(Lang::plain);
    EXPECT_FALSE(controller.highlights());
    EXPECT_FALSE(colourAt(controller, 0, 0).isValid());
}

TEST(CodeViewText, ComesBackAsItWasPut)
{
    CodeController controller(Lang::plain);
    for (const QString &text : {QStringLiteral("a\r\nb\nc\rd"), QStringLiteral("no\u00a0break\u00a0space\n"),
                                QStringLiteral(""), QStringLiteral("\n\n"), QStringLiteral("tab\there\f")}) {
        controller.setText(text);
        EXPECT_EQ(controller.text(), text);
        EXPECT_FALSE(controller.document()->isUndoAvailable());
    }
}

TEST(CodeViewKeys, IndentOutdentAndShortcutsOncePerPress)
{
    CodeController controller(Lang::yaml);
    int saves = 0, finds = 0, escapes = 0;
    bool backwards = false;
    CodeEditorKeys keys;
    keys.onSave = [&] { ++saves; };
    keys.onFind = [&] { ++finds; };
    keys.onFindNext = [&](bool back) { backwards = back; };
    CodeEditor view(&controller, keys);
    controller.setText(QStringLiteral("a:\n  b: 1\n"));
    QTextCursor cursor(controller.document());
    cursor.setPosition(3);
    view.setTextCursor(cursor);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(controller.text(), QStringLiteral("a:\n    b: 1\n"));
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(controller.text(), QStringLiteral("a:\nb: 1\n"));
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier); // a letter first: nothing
    EXPECT_EQ(controller.text(), QStringLiteral("a:\nb: 1\n"));
    // A selection over two lines becomes one indent unit.
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(controller.text(), QStringLiteral("   1\n"));
    // Control+Tab and Alt+Tab are not the view's.
    QTest::keyClick(&view, Qt::Key_Tab, Qt::AltModifier);
    EXPECT_EQ(controller.text(), QStringLiteral("   1\n"));

    QKeyEvent held(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"), true);
    QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(&view, &held);
    EXPECT_EQ(saves, 1);
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(finds, 1);
    EXPECT_TRUE(backwards);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_FALSE(escape.isAccepted());
    keys.onEscape = [&] { ++escapes; };
    view.setKeys(keys);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}

TEST(CodeViewCaret, MovesByTheViewsRules)
{
    CodeController controller(Lang::plain);
    CodeEditor view(&controller, {});
    controller.setText(QStringLiteral("\nabcdefghijkl\nabcd\n"));
    const auto caret = [&] { return view.textCursor().position(); };
    const auto put = [&](int at) {
        QTextCursor c(controller.document());
        c.setPosition(at);
        view.setTextCursor(c);
    };
    put(0);
    view.moveCursor(0, -1);
    EXPECT_EQ(caret(), 0); // the first line
    put(11);               // column 10 of line 2
    view.moveCursor(0, 1);
    EXPECT_EQ(caret(), 18); // the end of "abcd"
    put(3);
    view.moveCursor(0, -1);
    EXPECT_EQ(caret(), 0); // into the empty first line
    put(2);
    view.moveCursor(-5, 0);
    EXPECT_EQ(caret(), 0);
    put(19);
    view.moveCursor(0, 1);
    EXPECT_EQ(caret(), 19); // the last line
    put(5);
    view.lineEdge(true);
    EXPECT_EQ(caret(), 13);
    view.lineEdge(false);
    EXPECT_EQ(caret(), 1);

    EXPECT_EQ(view.position(-4), std::pair(1, 1));
    EXPECT_EQ(view.position(1), std::pair(2, 1));
    EXPECT_EQ(view.position(13), std::pair(2, 13)); // the line break belongs to its line
    EXPECT_EQ(view.offsetOfLine(0), 0);
    EXPECT_EQ(view.offsetOfLine(3), 14);
    EXPECT_EQ(view.offsetOfLine(99), 19);

    // The gutter is three digits wide until the text reaches 1,000 lines.
    const int narrow = view.gutterWidth();
    EXPECT_EQ(narrow, int(std::ceil(3 * view.charWidth() + 20)));
    controller.setText(QString(QStringLiteral("x\n")).repeated(998)); // 999 lines
    EXPECT_EQ(view.gutterWidth(), narrow);
    controller.setText(QString(QStringLiteral("x\n")).repeated(999));
    EXPECT_GT(view.gutterWidth(), narrow);
}

// Every line is 1.5 times the font size high whatever the face's spacing, the text stands 8 below
// the top and 10 in, the last line can be scrolled up off the bottom, and the caret is drawn in
// the cursor colour.
TEST(CodeViewLook, LineHeightInsetsAndTheCaretsColour)
{
    for (const double size : {13.0, 13.5}) {
        CodeController controller(Lang::plain);
        CodeEditor view(&controller, {}, size);
        view.resize(400, 300);
        controller.setText(QString(QStringLiteral("line\n")).repeated(60));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_DOUBLE_EQ(view.lineHeight(), 1.5 * size);
        const auto caretTop = [&](int line) {
            QTextCursor c(controller.document());
            c.setPosition(view.offsetOfLine(line));
            return view.cursorRect(c).top();
        };
        EXPECT_NEAR(caretTop(2) - caretTop(1), 1.5 * size, 1.0) << size;
        EXPECT_NEAR(caretTop(11) - caretTop(1), 10 * 1.5 * size, 1.0) << size;
        const QRect first = view.cursorRect(QTextCursor(controller.document()));
        EXPECT_NEAR(first.left(), 10, 1);
        EXPECT_GE(first.top(), 8);
        EXPECT_LT(first.top(), 8 + 1.5 * size);
        // Scrolled to its end, the last line stands above the bottom edge by 0.3 of the height.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QTextCursor last(controller.document());
        last.movePosition(QTextCursor::End);
        EXPECT_LT(view.cursorRect(last).bottom(),
                  view.viewport()->height() - 0.3 * view.viewport()->height() + 1.5 * size)
            << size;
    }

    CodeController controller(Lang::plain);
    CodeEditor view(&controller, {});
    CodeColors colors = CodeColors::fromPalette();
    colors.cursor = QColor(0x12, 0xef, 0x34);
    view.setColors(colors);
    controller.setText(QStringLiteral("abc"));
    view.resize(300, 200);
    view.show();
    view.activateWindow();
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(view.hasFocus());
    QTextCursor at(controller.document());
    at.setPosition(1);
    view.setTextCursor(at);
    const QRect caret = view.cursorRect();
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(caret.left(), caret.center().y()), colors.cursor);
}

// The find bar's work: the first match at or after the caret, the current one kept while it is
// still one, steps round the ends, nothing replaced without a current match, every match
// replaced in one undo step with the caret kept.
TEST(CodeViewFind, MatchesStepsAndReplacements)
{
    CodeController controller(Lang::plain);
    CodeEditor view(&controller, {});
    controller.setText(QStringLiteral("ab ab ab\nab"));
    QTextCursor caret(controller.document());
    caret.setPosition(4);
    view.setTextCursor(caret);
    view.findMatches(QStringLiteral("AB"), false);
    ASSERT_EQ(controller.matches().size(), 4);
    EXPECT_EQ(controller.current(), 2) << "the first match at or after the caret";
    view.findMatches(QStringLiteral("ab"), true);
    EXPECT_EQ(controller.current(), 2) << "kept";
    const struct {
        int delta;
        int current;
    } steps[] = {{1, 3}, {1, 0}, {-1, 3}, {-5, 2}, {0, 2}};
    for (const auto &step : steps) {
        ASSERT_TRUE(view.stepMatch(step.delta));
        EXPECT_EQ(controller.current(), step.current) << step.delta;
        EXPECT_EQ(view.textCursor().selectionStart(), controller.matches()[step.current].start);
        EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("ab"));
    }
    ASSERT_TRUE(view.replaceCurrentMatch(QStringLiteral("xyz")));
    EXPECT_EQ(controller.text(), QStringLiteral("ab ab xyz\nab"));

    view.findMatches(QStringLiteral("nothing"), false);
    EXPECT_EQ(controller.current(), -1);
    EXPECT_FALSE(view.stepMatch(1));
    EXPECT_FALSE(view.replaceCurrentMatch(QStringLiteral("q")));
    EXPECT_EQ(view.replaceEveryMatch(QStringLiteral("nothing"), QStringLiteral("q")), 0);
    EXPECT_EQ(controller.text(), QStringLiteral("ab ab xyz\nab"));

    caret.setPosition(7);
    view.setTextCursor(caret);
    EXPECT_EQ(view.replaceEveryMatch(QStringLiteral("ab"), QStringLiteral("c")), 3);
    EXPECT_EQ(controller.text(), QStringLiteral("c c xyz\nc"));
    EXPECT_EQ(view.textCursor().position(), 7);
    view.undo();
    EXPECT_EQ(controller.text(), QStringLiteral("ab ab xyz\nab")) << "one undo step";
}

} // namespace code_view_test
