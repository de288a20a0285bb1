#pragma once

#include "mobile/kit/Ws.h"

#include <QFont>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace mobile {

// A painted text of the phone kit: a style and weight, a role colour, at most a number of lines
// with an ellipsis on the last, aligned left, right or centred. Its height follows its width.
class TextBlock final : public QWidget {
    Q_OBJECT

public:
    TextBlock(const QString &text, const TextStyle &style, const RoleColor &colour, int maxLines = 1, int weight = 0,
              Qt::Alignment align = Qt::AlignLeft, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    void setText(const QString &text);
    void setColour(const RoleColor &colour);
    void setMaxLines(int lines);
    void setStyleFor(const TextStyle &style, const RoleColor &colour);
    const TextStyle &style() const { return _style; }
    int weight() const { return _weight; }
    QColor colour() const { return _colour.resolve(this); }
    // The lines shown at the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void forgetMeasures();
    // The lines at a width, kept for the last few widths and the font they were made with.
    const QStringList &linesAt(int width) const;
    double naturalWidth(const QFont &font) const;

    QString _text;
    TextStyle _style;
    RoleColor _colour;
    int _maxLines;
    int _weight;
    Qt::Alignment _align;
    // The last measures, for the font they were made with: lines at a few widths. A layout asks
    // each width again and again, and every paint asks the present one.
    static constexpr size_t kMeasuresKept = 6;
    mutable std::vector<std::pair<int, QStringList>> _measured;
    mutable QFont _measuredFont;
    mutable std::optional<double> _naturalWidth;
    mutable QFont _naturalFont;
};

} // namespace mobile
