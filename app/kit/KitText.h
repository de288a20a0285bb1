#pragma once

#include "app/kit/ThemeFollow.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace kit {

// The width a line of text takes in a font, rounded up with a pixel to spare, so that drawing it
// in that width never cuts it.
int textWidth(const QFont &font, const QString &text);

// One line of text in a token colour, cut with an ellipsis when it does not fit.
class ElidedText : public QWidget {
    Q_OBJECT

public:
    ElidedText(const QString &text, QFont font, ColourRole colour, QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    void setColour(ColourRole colour);
    void setAlignment(Qt::Alignment alignment);
    void setUnderline(bool underline);
    void setBottomGap(int gap);
    // The text as painted (elided to the width).
    QString shownText() const;
    QColor colour() const { return _colour(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QFont _font;
    ColourRole _colour;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int _bottomGap = 0;
};

// Wrapping or selectable text in a token colour; takes the new colour on a palette switch.
class KitLabel final : public QLabel {
    Q_OBJECT

public:
    KitLabel(const QString &text, QFont font, ColourRole colour, QWidget *parent = nullptr);
    void setColour(ColourRole colour);
    void setLineHeight(double factor);

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    ColourRole _colour;
};

// The label above a field: 12 px, medium, muted, 5 px above the field.
class FormLabel final : public ElidedText {
    Q_OBJECT

public:
    explicit FormLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace kit
