#pragma once

// The desktop's line-difference view: hunks one below the other, split by a hairline, each line a
// row with the old and new line numbers, the sign and the text (wrapping, tabs as four spaces,
// control and bidi characters left out); added and removed lines on a tint of their colour.
// Without hunks it shows only the empty text.

#include "app/editor/code/CodeColors.h"
#include "data/editor/TextDiff.h"

#include <QFont>
#include <QWidget>

namespace editor {

class DiffLinesView final : public QWidget {
    Q_OBJECT

public:
    DiffLinesView(QList<DiffHunk> hunks, QString emptyText, QWidget *parent = nullptr);

    const QList<DiffHunk> &hunks() const { return _hunks; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int layOut(int width, QPainter *painter, const QRect &clip) const;

    QList<DiffHunk> _hunks;
    QString _emptyText;
    QFont _font;
    double _fontSize = 12.5;
};

} // namespace editor
