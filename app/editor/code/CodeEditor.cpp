#include "app/editor/code/CodeEditor.h"

#include "app/editor/code/CodeController.h"
#include "app/editor/code/CodeLineLayout.h"
#include "app/kit/T.h"
#include "data/editor/Syntax.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace editor {

class CodeGutter final : public QWidget {
public:
    explicit CodeGutter(CodeEditor *editor) : QWidget(editor), _editor(editor)
    {
        setObjectName(QStringLiteral("editor-gutter"));
    }
    QSize sizeHint() const override { return {_editor->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { _editor->paintGutter(event); }

private:
    CodeEditor *_editor;
};

namespace {

int digits(int n)
{
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

bool commandHeld(Qt::KeyboardModifiers modifiers) { return modifiers & (Qt::ControlModifier | Qt::MetaModifier); }

// A shortcut key of the view: Command or Control with S, F, G or L.
bool isViewShortcut(const QKeyEvent *key)
{
    if (!commandHeld(key->modifiers())) return false;
    const int k = key->key();
    return k == Qt::Key_S || k == Qt::Key_F || k == Qt::Key_G || k == Qt::Key_L;
}

int lineStartBefore(const QString &text, int offset)
{
    if (offset <= 0) return 0;
    const qsizetype lf = text.lastIndexOf(QLatin1Char('\n'), offset - 1);
    return lf < 0 ? 0 : int(lf) + 1;
}

} // namespace

CodeEditor::CodeEditor(CodeController *controller, CodeEditorKeys keys, double fontSize, QWidget *parent)
    : QPlainTextEdit(parent), _controller(controller), _keys(std::move(keys)), _gutter(new CodeGutter(this))
{
    setObjectName(QStringLiteral("editor-text"));
    // Every line exactly 1.5 times the font size high, whatever the face's own spacing.
    _lines = new CodeLineLayout(controller->document(), 1.5 * fontSize);
    controller->document()->setDocumentLayout(_lines);
    setDocument(controller->document());
    QFont font = kit::T::monoFont(fontSize);
    // No shaping: no ligatures or contextual alternates join characters of code.
    font.setStyleStrategy(QFont::PreferNoShaping);
    setFont(font);
    document()->setDefaultFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    // The caret is drawn by the view in the cursor colour (the text field would take the text's).
    setCursorWidth(0);
    _blink = new QTimer(this);
    connect(_blink, &QTimer::timeout, this, [this] {
        _caretShown = !_caretShown;
        viewport()->update(caretRect());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { restartCaret(); });
    setTabChangesFocus(false);
    const QFontMetricsF metrics(font);
    _charWidth = metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMM")) / 10.0;
    setTabStopDistance(_charWidth * 4);
    setColors(CodeColors::fromPalette());
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { measure(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy) _gutter->scroll(0, dy);
        else _gutter->update(0, rect.y(), _gutter->width(), rect.height());
    });
    connect(controller, &CodeController::matchesChanged, this, [this] { showMatches(); });
    measure();
    showMatches();
}

void CodeEditor::setColors(const CodeColors &colors)
{
    _colors = colors;
    _controller->setColors(colors);
    QPalette p = palette();
    p.setColor(QPalette::Base, colors.background);
    p.setColor(QPalette::Text, colors.text);
    p.setColor(QPalette::Highlight, colors.selection);
    p.setColor(QPalette::HighlightedText, colors.text);
    setPalette(p);
    viewport()->update(caretRect());
    viewport()->setPalette(p);
    showMatches();
    _gutter->update();
}

QString CodeEditor::text() const { return _controller->text(); }

int CodeEditor::gutterWidth() const { return int(std::ceil(std::max(digits(_lineCount), 3) * _charWidth + 20)); }

void CodeEditor::measure()
{
    const int count = std::max(1, blockCount());
    const bool wider = digits(count) != digits(_lineCount);
    _lineCount = count;
    setViewportMargins(gutterWidth(), 0, 0, 0);
    if (wider) resizeEvent(nullptr);
    _gutter->update();
}

double CodeEditor::lineHeight() const { return _lines->lineHeight(); }

void CodeEditor::setBottomInset(double inset)
{
    _bottomInset = inset;
    placeBottom();
}

// Room under the last line: what the host covers, 8, and 0.3 of the view's height.
void CodeEditor::placeBottom() { _lines->setBottomSpace(_bottomInset + 8 + 0.3 * viewport()->height()); }

QRect CodeEditor::caretRect() const
{
    const QRect at = cursorRect();
    return {at.left(), at.top(), kCaretWidth, at.height()};
}

void CodeEditor::restartCaret()
{
    const QRect before = _drawnCaret;
    _caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) _blink->start(flash / 2);
    else _blink->stop();
    viewport()->update(before);
    viewport()->update(caretRect());
}

void CodeEditor::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    restartCaret();
}

void CodeEditor::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    _blink->stop();
    viewport()->update(_drawnCaret);
}

void CodeEditor::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    _drawnCaret = QRect();
    if (!hasFocus() || !_caretShown || isReadOnly()) return;
    QPainter painter(viewport());
    _drawnCaret = caretRect();
    painter.fillRect(_drawnCaret, _colors.cursor);
}

void CodeEditor::resizeEvent(QResizeEvent *event)
{
    if (event) QPlainTextEdit::resizeEvent(event);
    placeBottom();
    const QRect inside = contentsRect();
    _gutter->setGeometry(inside.left(), inside.top(), gutterWidth(), inside.height());
}

void CodeEditor::paintGutter(QPaintEvent *event)
{
    QPainter painter(_gutter);
    painter.fillRect(event->rect(), _colors.gutter);
    painter.fillRect(QRect(_gutter->width() - 1, event->rect().top(), 1, event->rect().height()), _colors.gutterLine);
    painter.setFont(font());
    painter.setPen(_colors.gutterText);
    QTextBlock block = firstVisibleBlock();
    double top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= event->rect().bottom()) {
        const double height = blockBoundingRect(block).height();
        if (block.isVisible() && top + height >= event->rect().top()) {
            // In the line's own slot: the last block also holds the room below the text.
            painter.drawText(QRectF(0, top, _gutter->width() - 10, std::min(height, lineHeight())),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
        }
        top += height;
        block = block.next();
    }
}

void CodeEditor::showMatches()
{
    QList<QTextEdit::ExtraSelection> selections;
    const QList<TextRange> &matches = _controller->matches();
    const int length = document()->characterCount() - 1;
    selections.reserve(matches.size());
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const TextRange &range = matches[i];
        if (range.start < 0 || range.end > length) continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(range.start);
        mark.cursor.setPosition(range.end, QTextCursor::KeepAnchor);
        mark.format.setBackground(i == _controller->current() ? _colors.currentMatch : _colors.match);
        selections.append(mark);
    }
    setExtraSelections(selections);
}

bool CodeEditor::event(QEvent *event)
{
    // The view's own shortcuts and Tab come to it before any window shortcut or focus move.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isViewShortcut(key) || (key->key() == Qt::Key_Escape && _keys.onEscape)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int k = event->key();
    if ((k == Qt::Key_Tab || k == Qt::Key_Backtab) && !commandHeld(mods) && !(mods & Qt::AltModifier)) {
        if (k == Qt::Key_Backtab || (mods & Qt::ShiftModifier)) outdent();
        else insert(indentUnit(text(), _controller->lang()));
        event->accept();
        return;
    }
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    if (k == Qt::Key_Escape) {
        if (_keys.onEscape) {
            _keys.onEscape();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (isViewShortcut(event)) {
        // Held keys repeat: the action runs once per press.
        if (event->isAutoRepeat()) {
            event->accept();
            return;
        }
        std::function<void()> action;
        if (k == Qt::Key_S) action = _keys.onSave;
        if (k == Qt::Key_F) action = _keys.onFind;
        if (k == Qt::Key_G && _keys.onFindNext) {
            const bool backwards = mods & Qt::ShiftModifier;
            action = [this, backwards] { _keys.onFindNext(backwards); };
        }
        if (k == Qt::Key_L) action = _keys.onGoToLine;
        if (action) {
            action();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CodeEditor::insert(const QString &inserted)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(inserted);
    setTextCursor(cursor);
}

void CodeEditor::outdent()
{
    const QString all = text();
    const QTextCursor cursor = textCursor();
    const int caret = cursor.selectionStart();
    const int lineStart = lineStartBefore(all, caret);
    const QString unit = indentUnit(all, _controller->lang());
    const QStringView line = QStringView(all).mid(lineStart);
    int count = 0;
    if (line.startsWith(unit)) count = int(unit.size());
    else if (line.startsWith(u'\t') || line.startsWith(u' ')) count = 1;
    if (count == 0) return;
    QTextCursor removing(document());
    removing.setPosition(lineStart);
    removing.setPosition(lineStart + count, QTextCursor::KeepAnchor);
    removing.removeSelectedText();
    QTextCursor caretAt(document());
    caretAt.setPosition(std::max(lineStart, caret - count));
    setTextCursor(caretAt);
}

void CodeEditor::moveCursor(int dx, int dy)
{
    const QString all = text();
    const int length = int(all.size());
    int offset = textCursor().position();
    if (dx != 0) offset = std::clamp(offset + dx, 0, length);
    if (dy != 0) {
        const int lineStart = lineStartBefore(all, offset);
        const int column = offset - lineStart;
        int target = 0;
        if (dy < 0) {
            if (lineStart == 0) return;
            target = lineStartBefore(all, lineStart - 1);
        } else {
            const qsizetype lf = all.indexOf(QLatin1Char('\n'), offset);
            if (lf < 0) return;
            target = int(lf) + 1;
        }
        qsizetype end = all.indexOf(QLatin1Char('\n'), target);
        if (end < 0) end = length;
        offset = std::min(target + column, int(end));
    }
    QTextCursor cursor(document());
    cursor.setPosition(offset);
    setTextCursor(cursor);
    reveal(offset);
}

void CodeEditor::lineEdge(bool end)
{
    const QString all = text();
    const int caret = textCursor().position();
    int offset = lineStartBefore(all, caret);
    if (end) {
        const qsizetype lf = all.indexOf(QLatin1Char('\n'), caret);
        offset = lf < 0 ? int(all.size()) : int(lf);
    }
    QTextCursor cursor(document());
    cursor.setPosition(offset);
    setTextCursor(cursor);
    reveal(offset);
}

std::pair<int, int> CodeEditor::position(int offset) const
{
    const QTextBlock block = document()->findBlock(std::clamp(offset, 0, document()->characterCount() - 1));
    const int clamped = std::clamp(offset, 0, document()->characterCount() - 1);
    return {block.blockNumber() + 1, clamped - block.position() + 1};
}

int CodeEditor::offsetOfLine(int line) const
{
    if (line <= 1) return 0;
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (!block.isValid()) return document()->characterCount() - 1;
    return block.position();
}

void CodeEditor::findMatches(const QString &query, bool keepCurrent)
{
    const QList<TextRange> matches = findAll(_controller->text(), query);
    int current = -1;
    if (!matches.isEmpty()) {
        if (keepCurrent && _controller->current() >= 0 && _controller->current() < matches.size()) {
            current = _controller->current();
        } else {
            const int from = textCursor().selectionStart();
            current = 0;
            for (qsizetype i = 0; i < matches.size(); ++i)
                if (matches[i].start >= from) {
                    current = int(i);
                    break;
                }
        }
    }
    _controller->setMatches(matches, current);
    if (!keepCurrent && current >= 0) reveal(matches[current].start);
}

bool CodeEditor::stepMatch(int delta)
{
    const QList<TextRange> matches = _controller->matches();
    if (matches.isEmpty()) return false;
    const int count = int(matches.size());
    const int current = ((_controller->current() + delta) % count + count) % count;
    _controller->setMatches(matches, current);
    QTextCursor cursor(_controller->document());
    cursor.setPosition(matches[current].start);
    cursor.setPosition(matches[current].end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    reveal(matches[current].start);
    return true;
}

bool CodeEditor::replaceCurrentMatch(const QString &text)
{
    const int current = _controller->current();
    if (current < 0 || current >= _controller->matches().size()) return false;
    const TextRange range = _controller->matches()[current];
    QTextCursor cursor(_controller->document());
    cursor.setPosition(range.start);
    cursor.setPosition(range.end, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    setTextCursor(cursor);
    return true;
}

int CodeEditor::replaceEveryMatch(const QString &query, const QString &text)
{
    const auto [after, count] = replaceAllIn(_controller->text(), query, text);
    if (count == 0) return 0;
    const int caret = textCursor().selectionStart();
    // One change, so one undo step.
    QTextCursor all(_controller->document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(after);
    all.endEditBlock();
    QTextCursor at(_controller->document());
    at.setPosition(std::clamp(caret, 0, int(after.size())));
    setTextCursor(at);
    return count;
}

void CodeEditor::reveal(int offset)
{
    const auto [line, column] = position(offset);
    QPointer<CodeEditor> self(this);
    // After the layout of the next frame has placed the text.
    QTimer::singleShot(0, this, [self, line = line, column = column] {
        if (!self) return;
        const auto place = [](QScrollBar *bar, double target, double extent) {
            const double margin = 0.2 * extent;
            const double current = bar->value();
            double next = current;
            bool moves = false;
            if (target < current + 0.1 * extent) {
                next = target - margin;
                moves = true;
            }
            if (target > current + extent - margin) {
                next = target - extent + margin;
                moves = true;
            }
            if (moves) bar->setValue(std::clamp(int(std::lround(next)), bar->minimum(), bar->maximum()));
        };
        // The vertical bar of this view counts lines, the horizontal one pixels; the bottom the
        // host covers is not in view.
        const double visibleLines = std::max(0.0, self->viewport()->height() - self->_bottomInset) /
            std::max(1.0, self->lineHeight());
        place(self->verticalScrollBar(), line - 1, visibleLines);
        place(self->horizontalScrollBar(), (column - 1) * self->_charWidth, self->viewport()->width());
    });
}

} // namespace editor
