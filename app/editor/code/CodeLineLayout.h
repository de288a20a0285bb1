#pragma once

// The code view's document layout: the plain layout's one-line blocks, each exactly one line
// height high (1.5 times the font size, whatever the face's own spacing), the text centred in it,
// 10 of space before it and 16 after the longest line, and room below the last line so that it
// can be scrolled up off the bottom edge. The code view installs it on its controller's document.

#include <QPlainTextDocumentLayout>

namespace editor {

class CodeLineLayout final : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    static constexpr double kTop = 8;   // above the first line (the document margin)
    static constexpr double kLeft = 10; // before every line
    static constexpr double kRight = 16;

    CodeLineLayout(QTextDocument *document, double lineHeight);

    double lineHeight() const { return _lineHeight; }
    // Space under the last line; the view sets it from its height and what covers its bottom.
    void setBottomSpace(double space);
    double bottomSpace() const { return _bottomSpace; }

    QRectF blockBoundingRect(const QTextBlock &block) const override;
    QSizeF documentSize() const override;

private:
    void place(const QTextBlock &block) const;

    double _lineHeight;
    double _bottomSpace = kTop;
};

} // namespace editor
