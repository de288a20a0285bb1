#pragma once

#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"

#include <QColor>
#include <QWidget>

namespace terminal {

// A small fixed picture of a terminal in a theme and font, for the theme and font pickers: a
// prompt with typed input, a coloured listing, operators that must not join into ligatures,
// warnings, a cursor, and the sixteen palette colours. Uses no session.
class TerminalSample final : public QWidget {
    Q_OBJECT

public:
    TerminalSample(TerminalTheme theme, TerminalFont font, QWidget *parent = nullptr);

    void setTheme(TerminalTheme theme);
    void setFont(TerminalFont font);
    void setFontSize(double size);
    void setRadius(double radius);
    void setBorderColor(QColor colour);

    // One styled piece of a sample line: palette index (none: the foreground), bold, typed input.
    struct Piece {
        QString text;
        int colour = -1;
        bool bold = false;
        bool typed = false;
    };
    static const std::vector<std::vector<Piece>> &lines();
    QColor colourOf(const Piece &piece) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont fontOf(const Piece &piece) const;

    TerminalTheme _theme;
    TerminalFont _font;
    double _fontSize = 13;
    double _radius = 12;
    QColor _border = QColor(0, 0, 0, 40);
};

} // namespace terminal
