#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Ws.h"

#include <functional>
#include <optional>

namespace mobile {

// The bar controls of phone pages and sheets, each at least 44 by 44 and without padding.

// A text action of a sheet bar (Cancel, Done): Ws.body, weight 600 when bold; accent while it
// has an action, tertiary (disabled) without one.
class BarText final : public PhonePress {
    Q_OBJECT

public:
    BarText(const QString &text, std::function<void()> onPressed, bool bold, const QString &key = {},
            QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QColor textColour() const;
    bool bold() const { return _bold; }

protected:
    void paintContent(QPainter &painter) override;

private:
    bool _bold;
};

// An icon button of a bar: the icon at 24 in its colour (accent by default), announced by label.
class BarButton final : public PhonePress {
    Q_OBJECT

public:
    BarButton(kit::AnyIcon::Source icon, const QString &label, std::function<void()> onPressed,
              std::optional<RoleColor> color = std::nullopt, const QString &key = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }
    // Drawn and felt as a round bar button (a circle 38 across in the fill colour, the icon at 20,
    // the selection haptic on a tap): how a page's bar button shows in a vault bar. It stays this
    // widget, so the page keeps showing, hiding and enabling it.
    void setRound(bool round);
    bool round() const { return _round; }

protected:
    void paintContent(QPainter &painter) override;

private:
    kit::AnyIcon::Source _icon;
    std::optional<RoleColor> _color;
    bool _round = false;
};

// The back chevron (26, accent) and the previous page's title; closes the current page of the
// nearest page navigator. Key "nav-back".
class SheetBackButton final : public PhonePress {
    Q_OBJECT

public:
    explicit SheetBackButton(const QString &back = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
};

// "Done" in Ws.body, weight 600, accent; key "sheet-done".
class SheetDoneButton final : public PhonePress {
    Q_OBJECT

public:
    explicit SheetDoneButton(std::function<void()> onPressed, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
};

} // namespace mobile
