#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

#include <QMenu>

namespace kit {

class ButtonFrame;
class FormLabel;

// The generic hover-and-press surface of rows, tiles and small actions. It holds one content
// widget, tells it of hover changes, and calls the given actions on click, double click and
// secondary click. When focusable and given a tap action it is a keyboard stop: Return, Enter
// and Space activate it and a 2 px amber ring marks its focus.
class HoverBox : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onTap;
        std::function<void()> onDoubleTap;
        std::function<void(QPoint global, QPoint local)> onSecondaryTap;
        bool focusable = false;
    };

    explicit HoverBox(Actions actions, QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return _content; }
    bool hovered() const { return _hovered; }
    bool focusShown() const;
    // While the tablet layout is active a long press is a secondary tap.
    static void setTabletLayout(bool active);
    static bool tabletLayout();

Q_SIGNALS:
    void hoveredChanged(bool hovered);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Actions _actions;
    QWidget *_content = nullptr;
    bool _hovered = false;
    bool _pressedInside = false;
};

// A drop-down choice over values: an optional label above a secondary button that shows the
// current value's text and opens a menu of the options under it.
class Choice final : public QWidget {
    Q_OBJECT

public:
    using Option = std::pair<QVariant, QString>;

    Choice(const QString &label, QVariant value, QList<Option> options, std::function<void(const QVariant &)> onChanged,
           QWidget *parent = nullptr);

    QString shownText() const;
    void setValue(const QVariant &value);
    QVariant value() const { return _value; }
    ButtonFrame *button() const { return _button; }
    // Opens the menu under the button; null when the button is not laid out or not shown.
    QMenu *open();
    QMenu *menu() const { return _menu; }
    // The menu's width bounds for a button width: at least the button, at most the button from
    // 260 up, else 320.
    static std::pair<int, int> menuWidthFor(int buttonWidth);

private:
    QVariant _value;
    QList<Option> _options;
    std::function<void(const QVariant &)> _onChanged;
    ButtonFrame *_button;
    QPointer<QMenu> _menu;
};

// The heading line of a pop-up menu: 26 px, 11.5 px semibold muted text, no action.
void addMenuHeading(QMenu *menu, const QString &text);
// A menu entry with an optional shortcut text on its right; the entry's data is its value.
QAction *addMenuItem(QMenu *menu, const QString &value, const QString &label, bool enabled = true,
                     const QString &key = {}, const QString &keys = {});
// A menu styled by the kit (rounded raised surface) that opens with the menu motion.
QMenu *makeMenu(QWidget *parent);

} // namespace kit
