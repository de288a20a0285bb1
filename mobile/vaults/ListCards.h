#pragma once

// The parts every phone list of vault items shares: the card of one item with its icon, badges,
// group tag and check, and a section's header. The servers, keys, commands, tunnels,
// fingerprints, workgroups and containers lists all build their cards from these.

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Ws.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace mobile::vaults {

// The leading icon of a card: a rounded square on the fill tint with the glyph, an optional
// small badge icon at its bottom end, and the connection dot (success or warning colour, with a
// ring in the card colour) at its top end.
class CardIcon final : public QWidget {
    Q_OBJECT

public:
    CardIcon(kit::AnyIcon::Source glyph, bool compact, QWidget *parent = nullptr);
    void setBadge(std::optional<kit::AnyIcon::Source> badge, double size);
    // None: no dot.
    void setLink(std::optional<RoleColor> dot) { _dot = std::move(dot), update(); }
    bool hasDot() const { return _dot.has_value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    kit::AnyIcon::Source _glyph;
    bool _compact;
    std::optional<kit::AnyIcon::Source> _badge;
    double _badgeSize = 17;
    std::optional<RoleColor> _dot;
};

// A small tinted badge with a text; outlined in the colour at 0.7 when asked.
class CardBadge final : public QWidget {
    Q_OBJECT

public:
    CardBadge(const QString &text, RoleColor colour, bool outlined = false, QWidget *parent = nullptr);
    const QString &text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    RoleColor _colour;
    bool _outlined;
};

// The group glyph and a group's name, cut to a width.
class GroupTag final : public QWidget {
    Q_OBJECT

public:
    GroupTag(const QString &name, int maxWidth, QWidget *parent = nullptr);
    const QString &name() const { return _name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    int _maxWidth;
};

// The round selection check of a card.
class CardCheck final : public QWidget {
    Q_OBJECT

public:
    explicit CardCheck(bool checked, QWidget *parent = nullptr);
    bool checked() const { return _checked; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _checked;
};

// The phone vault card: one row in the list view (compact), a tile in the tiles view. A tap
// plays the selection haptic, then runs the tap action. Held still for 380 ms it is lifted:
// `lifted`, then `liftMoved` for every move and `liftReleased` at the end, with global positions.
class VaultCard final : public PhonePress {
    Q_OBJECT

public:
    struct Parts {
        QWidget *icon = nullptr;
        QString title;
        QString subtitle;
        bool monospaced = false;
        QString trailingText;
        QString trailingKey;
        std::vector<QWidget *> badges;
        QWidget *bottomRow = nullptr;
        QWidget *trailingMark = nullptr;
        bool selected = false;
        bool compact = true;
        std::function<void()> onTap;
        std::optional<RoleColor> outline;
        QString key;
    };

    static constexpr int kPressDelayMs = 380;
    // Set (true) on a trailing mark that takes its own taps, a switch, instead of leaving them
    // to the card.
    static constexpr char kTakesTaps[] = "qv-takes-taps";

    explicit VaultCard(Parts parts, QWidget *parent = nullptr);
    const Parts &parts() const { return _parts; }
    void setOutline(std::optional<RoleColor> outline)
    {
        _parts.outline = std::move(outline);
        update();
    }
    bool liftedNow() const { return _lifted; }
    // How far the pointer is from where the press began.
    int travel() const { return (_lastGlobal - _pressGlobal).manhattanLength(); }
    // Long presses lift the card only while set.
    void setLiftable(bool liftable) { _liftable = liftable; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void lifted(QPoint global);
    void liftMoved(QPoint global);
    void liftReleased(QPoint global);

protected:
    void paintContent(QPainter &painter) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void lift();

    Parts _parts;
    bool _liftable = true;
    bool _lifted = false;
    int _timer = 0;
    QPoint _pressGlobal;
    QPoint _lastGlobal;
};

// The header of a section: its title and count.
class VaultSectionHeader final : public QWidget {
    Q_OBJECT

public:
    VaultSectionHeader(const QString &title, int count, QWidget *parent = nullptr);
    const QString &title() const { return _title; }
    int count() const { return _count; }
    QSize sizeHint() const override { return {200, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _title;
    int _count;
};

} // namespace mobile::vaults
