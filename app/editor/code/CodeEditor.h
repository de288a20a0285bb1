#pragma once

// The code view: the open file's text (its CodeController's document) in a monospace face with
// no ligatures, a gutter of line numbers on the left that scrolls with the text, find matches
// marked behind the text, and keys of its own: Tab indents by the file's unit, Shift+Tab
// outdents, Escape closes the find bar while one is open, and Command (Control) with S, F, G and
// L save, find, step to the next (with Shift the previous) match and go to a line. Everything
// else is the text input's standard behaviour, its edits in the document's undo history.

#include "app/editor/code/CodeColors.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <utility>

class QTimer;

namespace editor {

class CodeController;
class CodeLineLayout;

struct CodeEditorKeys {
    std::function<void()> onSave;
    std::function<void()> onFind;
    std::function<void(bool backwards)> onFindNext;
    std::function<void()> onGoToLine;
    std::function<void()> onEscape; // only while the find bar is open
};

class CodeEditor final : public QPlainTextEdit {
    Q_OBJECT

public:
    CodeEditor(CodeController *controller, CodeEditorKeys keys, double fontSize = 13, QWidget *parent = nullptr);

    CodeController *controller() const { return _controller; }
    void setKeys(CodeEditorKeys keys) { _keys = std::move(keys); }
    void setColors(const CodeColors &colors);

    // Replaces the selection (or, without one, appends) and puts the caret after the text.
    void insert(const QString &text);
    // Removes one indent step (or one tab or space) from the line of the selection's start.
    void outdent();
    // By dx characters, then by one line up or down (the sign of dy); reveals the caret.
    void moveCursor(int dx, int dy);
    void lineEdge(bool end);
    // Line and column of an offset, both from 1.
    std::pair<int, int> position(int offset) const;
    int offsetOfLine(int line) const;
    // 1.5 times the font size: the height of every line.
    double lineHeight() const;
    // The height the host covers at the bottom (the phone's key bar and keyboard); 0 by default.
    void setBottomInset(double inset);
    // Scrolls both ways so that the offset is in view, keeping a fifth of the view around it.
    void reveal(int offset);

    // The find bar's work on the controller's matches. findMatches marks every match of the query;
    // the current one stays when keepCurrent and it still is one, else it is the first at or after
    // the selection, revealed.
    void findMatches(const QString &query, bool keepCurrent);
    // Makes the match delta away from the current one current (round the ends), selected and
    // revealed; false, doing nothing, when there are no matches.
    bool stepMatch(int delta);
    // Replaces the current match by the text; false, doing nothing, when no match is current.
    bool replaceCurrentMatch(const QString &text);
    // Replaces every match of the query in one undo step, the caret kept; how many it replaced.
    int replaceEveryMatch(const QString &query, const QString &text);

    int lineCount() const { return _lineCount; }
    double charWidth() const { return _charWidth; }
    int gutterWidth() const;
    QWidget *gutter() const { return _gutter; }

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CodeGutter;
    static constexpr int kCaretWidth = 2;
    void measure();
    void placeBottom();
    QRect caretRect() const;
    void restartCaret();
    void paintGutter(QPaintEvent *event);
    void showMatches();
    QString text() const;

    CodeController *_controller;
    CodeEditorKeys _keys;
    CodeColors _colors;
    QWidget *_gutter;
    CodeLineLayout *_lines = nullptr;
    QTimer *_blink = nullptr;
    bool _caretShown = true;
    QRect _drawnCaret;
    double _bottomInset = 0;
    double _charWidth = 8;
    int _lineCount = 1;
};

} // namespace editor
