#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <optional>

class QLayout;

namespace kit {
class Field;
}

namespace workspace {

// A hover surface of the panel's lists: the selection fill when selected, the hover fill while
// the pointer is over it, else nothing; rounded by its radius.
class TintBox : public kit::HoverBox {
    Q_OBJECT

public:
    TintBox(Actions actions, double radius, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return _selected; }
    // The fill used when selected (the palette's selected-row wash by default).
    void setSelectedFill(std::function<QColor()> fill) { _selectedFill = std::move(fill); }
    void setBorder(std::function<std::optional<QColor>()> border) { _border = std::move(border); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _radius;
    bool _selected = false;
    std::function<QColor()> _selectedFill;
    std::function<std::optional<QColor>()> _border;
};

// One line of text in the interface face (or "Source Code Pro" for code) at a size and weight.
kit::ElidedText *panelText(const QString &text, double size, int weight, kit::ColourRole colour, bool code = false);
// The face of commands and addresses in these views.
QFont codeFont(double size);
// A section heading: the text upper-cased, 10.5 px, semibold, letter spacing 0.4.
QWidget *panelHeading(const QString &text, const QString &key = {});
// A single-line search field with the search icon in front; every change hands over the text.
kit::Field *panelSearch(const QString &hint, std::function<void(const QString &)> onChanged, const QString &key = {});
// Deletes every item of a layout and the widgets in it, nested layouts included.
void clearLayout(QLayout *layout);

// Standard icons (Material Icons code points) used by the workspace's pages.
namespace icon {
constexpr char32_t speed = 0xe9e4;
constexpr char32_t inventory = 0xe1a1;
constexpr char32_t palette = 0xe40a;
constexpr char32_t play = 0xe037;
constexpr char32_t add = 0xe145;
constexpr char32_t remove = 0xe15b;
constexpr char32_t terminal = 0xeb8e;
constexpr char32_t bolt = 0xea0b;
constexpr char32_t dashboard = 0xe871;
constexpr char32_t folder = 0xe2c7;
constexpr char32_t arrowBack = 0xe5c4;
constexpr char32_t returnKey = 0xe31b;
constexpr char32_t laptop = 0xe31e;
constexpr char32_t check = 0xe5ca;
constexpr char32_t chevronRight = 0xe5cc;
constexpr char32_t expandMore = 0xe5cf;
constexpr char32_t copy = 0xe14d;
constexpr char32_t edit = 0xe3c9;
constexpr char32_t trash = 0xe872;
constexpr char32_t search = 0xe8b6;
} // namespace icon

} // namespace workspace
