#pragma once

#include "app/kit/AnyIcon.h"
#include "data/vault/SplitTree.h"
#include "mobile/kit/Ws.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace mobile {

// The small marks that phone lists put beside their items.

// The environment's name on a tint of its colour, caption 11, weight 600, corners of 6.
class EnvironmentPill final : public QWidget {
    Q_OBJECT

public:
    EnvironmentPill(Environment environment, std::optional<bool> dark = std::nullopt, QWidget *parent = nullptr);
    static QString nameOf(Environment environment, const QString &language);
    QColor textColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Environment _environment;
    std::optional<bool> _dark;
};

// A box size by size with the icon at 0.7 of it and, for a host with an environment, a dot of
// 0.24 of it in the environment's colour with a 1.5 border in the page colour, 0.04 from the
// right and 0.06 from the bottom.
class EnvironmentSquare final : public QWidget {
    Q_OBJECT

public:
    EnvironmentSquare(Environment environment, double size, kit::AnyIcon::Source icon, QWidget *parent = nullptr);
    QRectF dotRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Environment _environment;
    double _size;
    kit::AnyIcon::Source _icon;
};

// A box size by size with the icon at 0.7 of it, in colour when coloured, else secondary.
class IconSquare final : public QWidget {
    Q_OBJECT

public:
    IconSquare(kit::AnyIcon::Source icon, const RoleColor &colour, double size, bool coloured,
               QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    kit::AnyIcon::Source _icon;
    RoleColor _colour;
    double _size;
    bool _coloured;
};

// The text in capitals, caption 11, weight 600, spacing 0.4, secondary, on the fill colour.
class KindChip final : public QWidget {
    Q_OBJECT

public:
    explicit KindChip(const QString &text, QWidget *parent = nullptr);
    QString shown() const { return _text.toUpper(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

// A view with a 13 round dot over its bottom-end corner, bordered 2 in the cell colour.
class StatusDotted final : public QWidget {
    Q_OBJECT

public:
    StatusDotted(const RoleColor &colour, QWidget *child, QWidget *parent = nullptr);
    QRectF dotRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RoleColor _colour;
    QWidget *_child;
};

// The pane layout of a saved workgroup drawn in 20 by 14: one rounded box per pane.
class LayoutGlyph final : public QWidget {
    Q_OBJECT

public:
    using Layout = vault::SplitTree<QString>;

    LayoutGlyph(Layout layout, const RoleColor &colour, QWidget *parent = nullptr);
    // The pane boxes (before the stroke's inset) in a rectangle.
    static std::vector<QRectF> boxes(const Layout &layout, const QRectF &rect);
    QSize sizeHint() const override { return {20, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Layout _layout;
    RoleColor _colour;
};

// The round menu button of the phone's vaults tab; takes no space without an open-menu function.
class MenuButton final : public QWidget {
    Q_OBJECT

public:
    explicit MenuButton(std::function<void()> openMenu, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _open;
};

} // namespace mobile
