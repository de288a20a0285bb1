#pragma once

#include "app/kit/HoverBox.h"

#include <functional>

namespace hosts {

// A tag filter chip of the hosts page: 22 px high, accent border and wash while selected.
class DeskTagChip final : public kit::HoverBox {
    Q_OBJECT

public:
    DeskTagChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);
    bool selected() const { return _selected; }
    QColor fill() const;
    QColor border() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    bool _selected;
};

} // namespace hosts
