#pragma once

#include "app/kit/ThemeFollow.h"

#include <QFont>
#include <QHash>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class QTextLayout;

namespace kit {

// Texts laid out on one line, shared by the texts of one view: a long list repeats its field
// names and headings in every card, and each is shaped once, for its width and its painting.
class OneLineShapes final {
public:
    std::shared_ptr<const QTextLayout> of(const QString &text, const QFont &font);

private:
    QHash<QString, std::shared_ptr<const QTextLayout>> _layouts;
};

// A text wrapped to the width and cut after a number of lines, the last one ending in an
// ellipsis when more follows; its height follows the width.
class ClampedText final : public QWidget {
    Q_OBJECT

public:
    // `shapes`, when given, lends the one-line layouts of texts other widgets show too.
    ClampedText(const QString &text, QFont font, ColourRole colour, int maxLines,
                std::shared_ptr<OneLineShapes> shapes = nullptr, QWidget *parent = nullptr);
    ~ClampedText() override;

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
    ColourRole _colour;
    int _maxLines;
    // The lines at the last few widths: a layout asks each width several times, and breaking
    // the text into lines is the costly part of a long list.
    mutable std::array<std::pair<int, QStringList>, 6> _broken;
    mutable size_t _nextBroken = 0;
    // The width of the text on one line, once asked; none for a text of several lines.
    double oneLineWidth() const;
    mutable std::optional<double> _oneLine;
    // The text shaped on one line, measured and painted from the one shaping.
    std::shared_ptr<OneLineShapes> _shapes;
    mutable std::shared_ptr<const QTextLayout> _line;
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

} // namespace kit
