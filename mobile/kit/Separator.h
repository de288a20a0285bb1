#pragma once

#include <QWidget>

namespace mobile {

// A hairline in the separator colour, horizontal or vertical, optionally indented at its start
// and drawn at a reduced opacity (the section bands of the action sheet).
class Separator final : public QWidget {
    Q_OBJECT

public:
    explicit Separator(Qt::Orientation orientation, int startIndent = 0, QWidget *parent = nullptr);
    // A band of a thickness at an opacity, instead of a hairline.
    static Separator *band(int thickness, double opacity, QWidget *parent = nullptr);
    int startIndent() const { return _indent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation _orientation;
    int _indent;
    double _opacity = 1.0;
};

} // namespace mobile
