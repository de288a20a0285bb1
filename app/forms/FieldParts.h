#pragma once

#include "app/kit/KitText.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace forms {

// The controls a field builder returns, in order; each carries its key as its object name, so
// that a form can take the whole list or a slice and find a control again after a rebuild.
using FieldList = std::vector<QWidget *>;

// Gives a control its key (object name) and returns it.
template<class W> W *keyed(W *widget, const QString &key)
{
    widget->setObjectName(key);
    return widget;
}

// The name of a field group ("Environment variables", "Jump servers"): 12 pt in the muted
// colour, 4 px below.
class FieldLabel final : public kit::ElidedText {
    Q_OBJECT

public:
    explicit FieldLabel(const QString &text, QWidget *parent = nullptr);
};

// A small wrapped note: 12 pt, line height 1.4, in the given colour, else the muted text colour.
// A warning note carries the property "warning" set to true; every note carries its text as
// the property "plainText".
kit::KitLabel *note(const QString &text, std::optional<kit::ColourRole> colour = std::nullopt,
                    QWidget *parent = nullptr);
kit::KitLabel *warningNote(const QString &text, QWidget *parent = nullptr);
bool isWarning(const QWidget *note);

// A read-only value: the label in 12 pt muted text above the value in the code font (13 pt),
// 4 px apart. The forms show the user of a chosen saved login with it.
class ReadOnlyLine final : public QWidget {
    Q_OBJECT

public:
    ReadOnlyLine(const QString &label, const QString &value, QWidget *parent = nullptr);
    QString value() const { return _value->text(); }

private:
    kit::ElidedText *_value;
};

// Two or more controls side by side, 12 px apart, sharing the width (a fixed width is kept);
// the row takes the key of its first control's group when given one.
QWidget *sideBySide(const std::vector<QWidget *> &controls, QWidget *parent = nullptr);

// Deletes every child widget and layout item of a layout later, so that a control whose own
// callback started a rebuild is not deleted while that callback runs.
void clearLater(class QLayout *layout);

} // namespace forms

namespace kit {
class ButtonFrame;
}

namespace forms {

// A compact ghost button that shows one icon of 14 px (a Material Icons code point) in the muted
// colour, with a tooltip; without an action it is disabled and drawn faded.
kit::ButtonFrame *iconButton(char32_t icon, const QString &tooltip, std::function<void()> action,
                             QWidget *parent = nullptr);

namespace glyphs {
constexpr char32_t add = 0xe145;
constexpr char32_t close = 0xe5cd;
constexpr char32_t refresh = 0xe5d5;
constexpr char32_t arrowUp = 0xe5d8;
constexpr char32_t arrowDown = 0xe5db;
} // namespace glyphs

} // namespace forms

#include <QLayout>

namespace forms {

// Lays its items out left to right and wraps them onto new lines, a gap apart across and between
// lines.
class FlowLayout final : public QLayout {
public:
    FlowLayout(QWidget *parent, int gap, int lineGap);
    ~FlowLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> _items;
    int _gap, _lineGap;
};

} // namespace forms
