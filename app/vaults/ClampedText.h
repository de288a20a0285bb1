#pragma once

#include "app/kit/ThemeFollow.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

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
    QStringList breakAt(int width) const;

    QString _text;
    QFont _font;
    kit::ColourRole _colour;
    int _maxLines;
    // The lines at the last few widths: a layout asks each width several times, and breaking
    // the text into lines is the costly part of a long list.
    mutable std::array<std::pair<int, QStringList>, 6> _broken;
    mutable size_t _nextBroken = 0;
    // The width of the text on one line, once asked; none for a text of several lines.
    double oneLineWidth() const;
    mutable std::optional<double> _oneLine;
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
