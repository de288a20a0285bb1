#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"

#include "data/vault/VaultEnums.h"

#include <QMarginsF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace kit {

// One dense table row: a 3 px marker bar, an optional leading view, then the cells, each taking
// width by its flex. Selected rows are amber-washed with an amber bar; header rows sit on the
// sheet colour with a line below and do not react to hover.
class DenseRow final : public HoverBox {
    Q_OBJECT

public:
    struct Options {
        bool selected = false;
        bool header = false;
        std::optional<QColor> marker;
        std::function<void()> onTap;
        std::function<void()> onDoubleTap;
        std::function<void(QPoint global)> onContextMenu;
        QWidget *leading = nullptr;
    };

    DenseRow(std::vector<std::pair<int, QWidget *>> cells, Options options, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return _options.selected; }
    QColor background() const;
    QColor barColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static Actions actionsOf(const Options &options);
    Options _options;
};

// A 1 px divider in the line colour of the theme in force, painted over what lies below. A
// filled background would not do: the line colour is translucent, and a translucent fill is
// copied straight into the off-screen picture of a fading surface, so what lies behind the
// surface showed through it.
class Hairline final : public QWidget {
    Q_OBJECT

public:
    explicit Hairline(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A table cell's text: one line, 12.5 px Inter or 12 px mono, muted or medium on request.
class CellText final : public ElidedText {
    Q_OBJECT

public:
    enum Look { plain = 0, muted = 1, mono = 2, strong = 4 };
    explicit CellText(const QString &text, int look = plain, QWidget *parent = nullptr);
};

// A column header: 11.5 px, medium, muted.
class HeaderText final : public ElidedText {
    Q_OBJECT

public:
    explicit HeaderText(const QString &text, QWidget *parent = nullptr);
};

// A 22 px box with an icon of 15 px, in the muted colour unless a row tints it (a live state).
class EntryIcon final : public QWidget {
    Q_OBJECT

public:
    explicit EntryIcon(AnyIcon::Source icon, QWidget *parent = nullptr);
    EntryIcon(AnyIcon::Source icon, ColourRole tint, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnyIcon::Source _icon;
    ColourRole _tint;
};

// A page's title bar, 52 px on paper with a line below: the title, then trailing views. It acts
// as the window's title bar: a drag moves the window, a double click on the title zooms it.
class SectionBar final : public QWidget {
    Q_OBJECT

public:
    SectionBar(const QString &title, const std::vector<QWidget *> &trailing, QWidget *parent = nullptr);
    ElidedText *title() const { return _title; }
    // What a double click and a drag ask of the window; the defaults use the window directly.
    std::function<void(QWidget *window)> onZoom;
    std::function<void(QWidget *window)> onStartDrag;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ElidedText *_title;
    std::optional<QPoint> _pressAt;
};

// The switch of settings rows: a painted track and thumb, amber when on.
class Switch final : public QWidget {
    Q_OBJECT

public:
    Switch(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    bool value() const { return _value; }
    void setValue(bool value);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool _value;
    std::function<void(bool)> _onChanged;
};

// A settings row: label and optional detail, a switch at the end; a click anywhere flips it.
class ToggleRow final : public QWidget {
    Q_OBJECT

public:
    ToggleRow(const QString &label, const QString &detail, bool value, std::function<void(bool)> onChanged,
              const QString &switchKey = {}, QWidget *parent = nullptr);
    Switch *toggle() const { return _switch; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Switch *_switch;
};

// The empty page: an icon in a small card, a title, a message and an optional action, centred
// in at most 460 px.
class EmptyState final : public QWidget {
    Q_OBJECT

public:
    EmptyState(AnyIcon::Source icon, const QString &title, const QString &message, QWidget *action = nullptr,
               QWidget *parent = nullptr);
};

namespace widgets {

vault::Environment environmentOf(const vault::AppData &data, const vault::Host *host);
// The colour of an environment's marks; none for no environment.
std::optional<QColor> environmentColour(vault::Environment environment);
// The one-line summary under a host's name: "Serial · 9600 8N1", or user@address, with
// "Mosh · " in front when Mosh is on.
QString hostLine(const vault::AppData &data, const vault::Host &host, const QString &language);
// The padding of a settings row drawn at the Mac page scale.
QMarginsF macRowPadding(bool tall);

} // namespace widgets

} // namespace kit
