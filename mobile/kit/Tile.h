#pragma once

#include "mobile/kit/PhonePress.h"

#include <QMargins>

#include <functional>

class QBoxLayout;

namespace mobile {

// The list tile every phone row is drawn with: leading view in a box of leadingSize, the title
// (and subtitle under it), the additional info before the trailing view; Ws.pressed behind it
// while pressed. Callers pass their own views; the tile only arranges them, as tall as they need
// and at least minimumHeight. Without a tap action it is not pressable.
class Tile final : public PhonePress {
    Q_OBJECT

public:
    struct Parts {
        QWidget *title = nullptr;
        QWidget *subtitle = nullptr;
        QWidget *leading = nullptr;
        QWidget *additionalInfo = nullptr;
        QWidget *trailing = nullptr;
        std::function<void()> onTap;
        QMargins padding{16, 6, 14, 6};
        int leadingSize = 28;
        int leadingToTitle = 16;
        int minimumHeight = 44;
        QString key;
    };

    explicit Tile(Parts parts, QWidget *parent = nullptr);

    QWidget *title() const { return _parts.title; }
    QWidget *subtitle() const { return _parts.subtitle; }
    QWidget *additionalInfo() const { return _parts.additionalInfo; }
    QWidget *trailing() const { return _parts.trailing; }
    bool tappable() const { return bool(_parts.onTap); }

protected:
    void paintContent(QPainter &) override { }

private:
    Parts _parts;
};

// The forward chevron at the end of a tappable row: size 17, tertiary.
class TileChevron final : public QWidget {
    Q_OBJECT

public:
    explicit TileChevron(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {17, 17}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace mobile
