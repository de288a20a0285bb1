#pragma once

#include "app/kit/ThemeFollow.h"

#include <QFont>
#include <QWidget>

namespace vaults {

// A text wrapped to the width and cut after a number of lines, the last one ending in an
// ellipsis when more follows; its height follows the width.
class ClampedText final : public QWidget {
    Q_OBJECT

public:
    ClampedText(const QString &text, QFont font, kit::ColourRole colour, int maxLines, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    // The lines as painted at the present width.
    QStringList shownLines() const { return linesAt(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesAt(int width) const;

    QString _text;
    QFont _font;
    kit::ColourRole _colour;
    int _maxLines;
};

// A small turning arc that says something is being read.
class LoadingArc final : public QWidget {
    Q_OBJECT

public:
    explicit LoadingArc(int size = 22, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _size;
    double _turn = 0;
};

} // namespace vaults
