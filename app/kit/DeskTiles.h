#pragma once

#include "app/kit/ClickRecogniser.h"
#include "app/kit/HoverBox.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/ThemeFollow.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace kit {

class RowsModel;

// "Just now", "5 min ago", "3 h ago", "12 d ago" of a time before `now`, in the language ("en",
// "es", "fr", "it"); `never` (else "Never") without a time. Whole units, rounded down.
QString deskAgo(const QString &language, const std::optional<QDateTime> &time,
                const std::optional<QString> &never = std::nullopt,
                const QDateTime &now = QDateTime::currentDateTime());
// The phone tile's height for a one- or two-line tile at a text scale.
double phoneTileHeight(bool twoLine, double textScale);
// Phone tile columns for a width at a text scale, 1 to 6.
int phoneTileColumns(double width, double textScale);

// The small edit button of tiles and rows: a 26 px box with a pencil, "Edit" and its shortcut
// as tooltip. It takes the whole click (ClickNow), so the surface around it neither selects
// nor opens; other buttons pass through to the surface (its context menu).
class DeskPencil final : public QWidget {
    Q_OBJECT

public:
    DeskPencil(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);
    // Shown or hidden (faded over 90 ms); hidden it takes no clicks.
    void setShown(bool shown, bool animate = true);
    bool shown() const { return _shown; }
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool takePress(QMouseEvent *event);
    ClickNow _click;
    bool _hovered = false;
    bool _shown = true;
    double _opacity = 1.0;
    QVariantAnimation *_fade = nullptr;
};

// A tile's 36 px icon box: a hairline rounded square holding a glyph, or the given view.
class DeskTileIcon final : public QWidget {
    Q_OBJECT

public:
    explicit DeskTileIcon(QvGlyph glyph, QWidget *icon = nullptr, QWidget *parent = nullptr);
    const QvGlyph &glyph() const { return _glyph; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QvGlyph _glyph;
    bool _custom;
};

// A small tinted label (environment, "Mosh", "Serial"), only as wide as its text; its colour is a
// token read when painted.
class DeskBadge final : public QWidget {
    Q_OBJECT

public:
    DeskBadge(const QString &label, ColourRole color, bool outlined, QWidget *parent = nullptr);
    const QString &label() const { return _label; }
    QColor color() const { return _color(); }
    bool outlined() const { return _outlined; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    ColourRole _color;
    bool _outlined;
};

// The group a listed item lies in: the group glyph and the name, at most `maxWidth` wide.
class DeskGroupTag final : public QWidget {
    Q_OBJECT

public:
    DeskGroupTag(const QString &name, int maxWidth, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    static constexpr int defaultMaxWidth = 120;
    // The tag's size and look, shared with the list view, which paints it in its cells.
    static QSize sizeFor(const QString &name, int maxWidth);
    static void paint(QPainter &painter, const QRectF &box, const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    int _maxWidth;
};

// A section's header: the title in capitals and a pill with the count.
class DeskSectionHeader final : public QWidget {
    Q_OBJECT

public:
    DeskSectionHeader(const QString &title, int count, QWidget *parent = nullptr);
    // Shows another title or count in place.
    void set(const QString &title, int count);
    const QString &title() const { return _title; }
    int count() const { return _count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _title;
    int _count;
};

// An item's name in up to `maxLines` lines, cut with an ellipsis; when cut, the whole name is its
// tooltip.
class EntryName final : public QWidget {
    Q_OBJECT

public:
    EntryName(const QString &text, QFont font, std::function<QColor()> colour, int maxLines = 2,
              QWidget *parent = nullptr);
    const QString &text() const { return _text; }
    // Whether the name does not fit the current width.
    bool cut() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList lines(int width) const;
    QString _text;
    QFont _font;
    std::function<QColor()> _colour;
    int _maxLines;
    // A layout asks for the lines at a few widths over and over (hints, heights, the cut, the
    // paint), and laying out a name shapes it anew each time: the last two widths' lines are kept
    // (width 0 for none: no width under 1 is laid out), with the width of the name on one line.
    mutable std::array<std::pair<int, QStringList>, 2> _laidOut{};
    mutable double _advance = -1;
};

// The tile of a vault item on the desktop: icon, name with small trailing views, second line,
// footer, and at the end a check box in selection mode or the hover pencil.
class DeskTile final : public HoverBox {
    Q_OBJECT

public:
    struct Options {
        QWidget *icon = nullptr;
        QString title;
        QString subtitle;
        bool monoSubtitle = false;
        std::vector<QWidget *> trailing;
        QWidget *footer = nullptr;
        bool selected = false;
        bool editing = false;
        std::optional<bool> picked; // none outside selection mode
        std::function<void()> onTap;
        std::function<void()> onDoubleTap;
        std::function<void(QPoint global)> onSecondaryTap;
        std::function<void()> onEdit; // none: no pencil
        QString editKey;
        std::optional<QColor> borderColor;
    };

    explicit DeskTile(Options options, QWidget *parent = nullptr);

    bool highlighted() const;
    QColor fill() const;
    QColor border() const;
    double borderWidth() const;
    bool hasShadow() const;
    void setBorderColor(std::optional<QColor> colour);
    // Marks the tile selected or open in the editor, or neither, in place.
    void setMarked(bool selected, bool editing);
    DeskPencil *pencil() const { return _pencil; }
    EntryName *name() const { return _name; }
    const Options &options() const { return _options; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static Actions actionsOf(const Options &options);
    void hoverChanged();
    Options _options;
    DeskPencil *_pencil = nullptr;
    EntryName *_name = nullptr;
};

// A grid of tiles in as many columns as its width holds (deskTileColumns), 12 px apart, each
// `tileHeight` high. Tiles are built by `builder` when they come into view of the scroll area
// around the grid (all at once without one), so long lists stay cheap.
//
// A grid on a RowsModel follows its rows: a row that comes takes its place (built once in view),
// a row that goes loses its tile, a moved row keeps its tile, and a changed row's tile is brought
// to its new value in place (setUpdate) or made again where it stands, keeping keyboard focus when
// it held it. Every other tile is left as it is, with its hover and focus.
class DeskTileGrid final : public QWidget {
    Q_OBJECT

public:
    using Make = std::function<QWidget *(const RowsModel &model, int row)>;
    // Brings a row's tile to its new value in place, or says it cannot (it is then made again).
    using Update = std::function<bool(QWidget *tile, const RowsModel &model, int row)>;

    DeskTileGrid(int count, std::function<QWidget *(int)> builder, double tileHeight, QWidget *parent = nullptr);
    DeskTileGrid(RowsModel &model, Make make, double tileHeight, QWidget *parent = nullptr);
    // The same for table rows: one column, `rowHeight` high, no gap between them.
    static DeskTileGrid *rows(int count, std::function<QWidget *(int)> builder, int rowHeight,
                              QWidget *parent = nullptr);
    static DeskTileGrid *rows(RowsModel &model, Make make, int rowHeight, QWidget *parent = nullptr);

    void setUpdate(Update update) { _update = std::move(update); }
    // Another height for every tile; the tiles built keep their widgets.
    void setTileHeight(double height);

    int count() const { return _count; }
    int columns() const { return _columns; }
    double tileHeight() const { return _tileHeight; }
    // The tile of index i, when built.
    QWidget *tileAt(int index) const;
    // The tile of the model's row of that id, when built.
    QWidget *tileOf(const QString &id) const;
    int builtCount() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void place();
    void buildVisible();
    QRect cellRect(int index) const;
    // Brings the tiles to the model's rows, keeping each row's tile.
    void follow();
    void renew(int row);
    void oneColumn();
    int _count;
    std::function<QWidget *(int)> _builder;
    RowsModel *_model = nullptr;
    Update _update;
    // The ids of the rows the tiles stand for, in place order (a grid on a model).
    std::vector<QString> _ids;
    double _tileHeight;
    int _columns = 1;
    bool _oneColumn = false;
    int _gap = 12;
    std::vector<QWidget *> _tiles;
    QScrollArea *_scroller = nullptr;
    // Whether the rows a screen above and below the view are built too: only once the first
    // frame with the grid is painted, as the rows in view are what that frame waits for.
    bool _ahead = false;
    bool _aheadAsked = false;
};

} // namespace kit
