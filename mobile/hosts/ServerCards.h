#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Ws.h"
#include "mobile/vaults/ListCards.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace mobile::hosts {

// The list parts live with the vault views, one copy for every list; the servers page and its
// neighbours name them here as before.
using vaults::CardBadge;
using vaults::CardCheck;
using vaults::CardIcon;
using vaults::GroupTag;
using vaults::VaultCard;
using vaults::VaultSectionHeader;

// The lifted copy of a card that follows the finger up and down: the card's picture on the
// raised surface with an accent border and a shadow, scaled up a little as it lifts.
class LiftedRow final : public QWidget {
    Q_OBJECT

public:
    LiftedRow(QWidget *window, const QPixmap &picture, QRect startGlobal);
    // Follows the pointer's vertical travel only.
    void follow(int dy);
    double scale() const { return _scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap _picture;
    QRect _start;
    double _scale = 1.0;
    QVariantAnimation *_grow;
};

// The fading accent wash over a card that was just moved.
class MovedFlash final : public QWidget {
    Q_OBJECT

public:
    explicit MovedFlash(QWidget *over);
    double strength() const { return _t; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double _t = 1.0;
};

// The search glyph of a search field, in the secondary colour of the frame it is shown in.
class SearchGlyph final : public QWidget {
    Q_OBJECT

public:
    explicit SearchGlyph(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {17, 17}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace mobile::hosts
