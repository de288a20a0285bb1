#include "app/editor/code/CodeLineLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace editor {

CodeLineLayout::CodeLineLayout(QTextDocument *document, double lineHeight)
    : QPlainTextDocumentLayout(document), _lineHeight(lineHeight)
{
    // The plain layout puts the document margin above the first line and beside every line; the
    // lines are then moved to their own places.
    document->setDocumentMargin(kTop);
}

void CodeLineLayout::setBottomSpace(double space)
{
    if (std::abs(space - _bottomSpace) < 0.5) return;
    _bottomSpace = space;
    // The last block grows or shrinks, and with it the room to scroll.
    requestUpdate();
    Q_EMIT documentSizeChanged(documentSize());
}

// Every line of the block (one without wrapping) in a slot of the line height, the text centred.
void CodeLineLayout::place(const QTextBlock &block) const
{
    QTextLayout *layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        const QPointF at(kLeft, i * _lineHeight + (_lineHeight - line.height()) / 2);
        if (line.position() != at) line.setPosition(at);
    }
}

QRectF CodeLineLayout::blockBoundingRect(const QTextBlock &block) const
{
    QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible()) return rect;
    place(block);
    double width = kLeft + kRight;
    QTextLayout *layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
        width = std::max(width, kLeft + layout->lineAt(i).naturalTextWidth() + kRight);
    double height = std::max(1, layout->lineCount()) * _lineHeight;
    if (!block.next().isValid()) height += _bottomSpace;
    return {0, 0, width, height};
}

QSizeF CodeLineLayout::documentSize() const
{
    // The plain layout counts the width with the margin on both sides; the lines stand further in.
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    size.setWidth(size.width() - 2 * kTop + kLeft + kRight);
    return size;
}

} // namespace editor
