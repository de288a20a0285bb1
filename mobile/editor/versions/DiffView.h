#pragma once

// The line-difference view: hunks one below the other, split by a hairline, each line a row with
// the old and new line numbers, the sign ("+", "-" or blank) and the text (wrapping, tabs as four
// spaces, control and bidi characters left out); added and removed lines on a tint of their
// colour. Without hunks it shows only the empty text.

#include "data/editor/TextDiff.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace mobile {

struct DiffColors {
    QColor text, muted, addedBackground, added, removedBackground, removed, separator;
    // The phone's colours in the appearance of `context`.
    static DiffColors phone(const QWidget *context);
};

class DiffView final : public QWidget {
    Q_OBJECT

public:
    DiffView(QList<editor::DiffHunk> hunks, QString emptyText, QWidget *parent = nullptr);

    const QList<editor::DiffHunk> &hunks() const { return _hunks; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays out (and with a painter, paints) every row at `width`; returns the height used.
    int layOut(int width, QPainter *painter) const;

    QList<editor::DiffHunk> _hunks;
    QString _emptyText;
    QFont _font;
    int _padding = 8;
};

// The card a difference view lies on: the cell colour with corners of 10 and 8 of space above and
// below.
class DiffCard final : public QWidget {
    Q_OBJECT

public:
    explicit DiffCard(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace mobile
