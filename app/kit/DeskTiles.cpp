#include "app/kit/DeskTiles.h"

#include "app/kit/AfterPaint.h"
#include "app/kit/DeskLists.h"
#include "app/kit/FocusHighlight.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/Motion.h"
#include "app/kit/QvIcon.h"
#include "app/kit/QvIcons.h"
#include "app/kit/ReadAsButton.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The kit's few texts of tiles, by language index (en, es, fr, it).
struct TileWords {
    const char *justNow, *minutes, *hours, *days, *never, *edit;
};
constexpr TileWords tileWords[] = {
    {"Just now", "{n} min ago", "{n} h ago", "{n} d ago", "Never", "Edit"},
    {"Ahora mismo", "hace {n} min", "hace {n} h", "hace {n} d", "Nunca", "Editar"},
    {"À l’instant", "il y a {n} min", "il y a {n} h", "il y a {n} j", "Jamais", "Modifier"},
    {"Proprio ora", "{n} min fa", "{n} h fa", "{n} g fa", "Mai", "Modifica"},
};

const TileWords &wordsOf(const QString &language)
{
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
                                   QStringLiteral("it")};
    const qsizetype at = codes.indexOf(language.left(2).toLower());
    return tileWords[at < 0 ? 0 : at];
}

QString withCount(const char *pattern, qint64 n)
{
    return QString::fromUtf8(pattern).replace(QStringLiteral("{n}"), QString::number(n));
}

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

} // namespace

QString deskAgo(const QString &language, const std::optional<QDateTime> &time, const std::optional<QString> &never,
                const QDateTime &now)
{
    const TileWords &w = wordsOf(language);
    if (!time || !time->isValid()) return never.value_or(QString::fromUtf8(w.never));
    const qint64 elapsedUs = time->msecsTo(now) * 1000;
    const qint64 minutes = elapsedUs / 60'000'000;
    if (minutes < 1) return QString::fromUtf8(w.justNow);
    const qint64 hours = elapsedUs / 3'600'000'000LL;
    if (hours < 1) return withCount(w.minutes, minutes);
    const qint64 days = elapsedUs / 86'400'000'000LL;
    return days >= 1 ? withCount(w.days, days) : withCount(w.hours, hours);
}

double phoneTileHeight(bool twoLine, double textScale)
{
    return (twoLine ? 68.0 : 42.0) * std::clamp(textScale, 1.0, 2.4) + 78.0;
}

int phoneTileColumns(double width, double textScale)
{
    if (width < 340 || textScale > 1.35) return 1;
    const double s = std::clamp(textScale, 1.0, 1.35);
    return std::clamp(int(std::floor((width + 10) / (172 * s + 10))), 1, 6);
}

// --- DeskPencil ---

DeskPencil::DeskPencil(const QString &label, std::function<void()> onTap, QWidget *parent) : QWidget(parent)
{
    _click.onTap = std::move(onTap);
    setFixedSize(26, 26);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The desktop's edit shortcut on this platform is Ctrl+E.
    setToolTip(label + QStringLiteral("  Ctrl+E"));
    setAccessibleName(label);
    readAsButton(this);
}

void DeskPencil::setShown(bool shown, bool animate)
{
    if (_shown == shown) return;
    _shown = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    setFocusPolicy(shown ? Qt::StrongFocus : Qt::NoFocus);
    if (!animate) {
        if (_fade) _fade->stop();
        _opacity = shown ? 1.0 : 0.0;
        update();
        return;
    }
    // It fades in and out over 90 ms.
    if (!_fade) {
        _fade = new QVariantAnimation(this);
        connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _opacity = v.toDouble();
            update();
        });
    }
    _fade->stop();
    _fade->setStartValue(_opacity);
    _fade->setEndValue(shown ? 1.0 : 0.0);
    Motion::start(_fade, Motion::quick, Motion::easing());
}

void DeskPencil::paintEvent(QPaintEvent *)
{
    const double opacity = hasFocus() ? 1.0 : _opacity;
    if (opacity <= 0) return;
    QPainter p(this);
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (_hovered) T::paintSurface(p, box, Surface::plain(6, std::nullopt, 0, T::glass(0.1)));
    p.setFont(iconFont(15));
    p.setPen(_hovered ? T::text() : T::textMuted());
    p.drawText(rect(), Qt::AlignCenter, iconText(icons::edit));
    if (hasFocus() && focusHighlightShown()) {
        p.setPen(QPen(T::amberRing(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(T::shape(QRectF(rect()).adjusted(1, 1, -1, -1), 7));
    }
}

void DeskPencil::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void DeskPencil::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

bool DeskPencil::takePress(QMouseEvent *event)
{
    // Some synthetic presses carry only the button that changed.
    const int buttons = event->buttons() ? int(event->buttons()) : int(event->button());
    if (!_shown || !_click.isPointerAllowed(buttons)) {
        _click.cancel();
        event->ignore(); // the surface around gets it (its context menu)
        return false;
    }
    _click.addAllowedPointer(event->position());
    event->accept();
    return true;
}

void DeskPencil::mousePressEvent(QMouseEvent *event) { takePress(event); }

// A second press in quick succession comes as a double click: it is one more click of the
// pencil, never the surface's double click.
void DeskPencil::mouseDoubleClickEvent(QMouseEvent *event) { takePress(event); }

void DeskPencil::mouseMoveEvent(QMouseEvent *event)
{
    if (_click.tracking()) {
        _click.move(event->position());
        event->accept();
        return;
    }
    event->ignore();
}

void DeskPencil::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _click.release()) {
        event->accept();
        return;
    }
    event->ignore();
}

void DeskPencil::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier && _click.onTap) {
        _click.onTap();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DeskPencil::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void DeskPencil::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

// --- DeskTileIcon ---

DeskTileIcon::DeskTileIcon(QvGlyph glyph, QWidget *icon, QWidget *parent)
    : QWidget(parent), _glyph(std::move(glyph)), _custom(icon != nullptr)
{
    setFixedSize(36, 36);
    if (icon) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(icon, 0, Qt::AlignCenter);
    }
}

void DeskTileIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    T::paintSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Surface::plain(6, T::line(), 1, Qt::transparent));
    if (!_custom) QvIcons::paint(p, _glyph, QRectF(9.5, 9.5, 17, 17), T::textMuted());
}

// --- DeskBadge ---

DeskBadge::DeskBadge(const QString &label, ColourRole color, bool outlined, QWidget *parent)
    : QWidget(parent), _label(label), _color(std::move(color)), _outlined(outlined)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QSize DeskBadge::sizeHint() const
{
    const QFontMetricsF m(T::font(10, 600));
    return {int(std::ceil(m.horizontalAdvance(_label))) + 12, 17};
}

void DeskBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor colour = _color();
    T::paintSurface(p, box,
                    Surface::plain(5, _outlined ? std::optional<QColor>(alpha(colour, 0.7)) : std::nullopt, 1,
                                   T::palette().tone(colour)));
    p.setFont(T::font(10, 600));
    p.setPen(colour);
    const QFontMetricsF m(p.font());
    p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter,
               m.elidedText(_label, Qt::ElideRight, std::max(0, width() - 12)));
}

// --- DeskGroupTag ---

DeskGroupTag::DeskGroupTag(const QString &name, int maxWidth, QWidget *parent)
    : QWidget(parent), _name(name), _maxWidth(maxWidth)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumWidth(maxWidth);
    setToolTip(name);
}

QSize DeskGroupTag::sizeHint() const { return sizeFor(_name, _maxWidth); }

QSize DeskGroupTag::sizeFor(const QString &name, int maxWidth)
{
    const QFontMetricsF m(T::font(11));
    return {std::min(maxWidth, int(std::ceil(m.horizontalAdvance(name))) + 5 + 10 + 4 + 5), 18};
}

void DeskGroupTag::paint(QPainter &p, const QRectF &box, const QString &name)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    T::paintSurface(p, box, Surface::plain(3, std::nullopt, 0, T::line()));
    QvIcons::paint(p, QvGlyph::group, QRectF(box.x() + 5, box.y() + (box.height() - 10) / 2.0, 10, 10), T::textMuted());
    p.setFont(T::font(11));
    p.setPen(T::textMuted());
    const QRectF text = box.adjusted(19, 0, -5, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(name, Qt::ElideRight, text.width()));
    p.restore();
}

void DeskGroupTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), _name);
}

// --- DeskSectionHeader ---

DeskSectionHeader::DeskSectionHeader(const QString &title, int count, QWidget *parent)
    : QWidget(parent), _title(title), _count(count)
{
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    setAccessibleDescription(QStringLiteral("heading"));
}

void DeskSectionHeader::set(const QString &title, int count)
{
    if (title == _title && count == _count) return;
    _title = title;
    _count = count;
    setAccessibleName(title);
    update();
}

QSize DeskSectionHeader::sizeHint() const { return {200, 20}; }

void DeskSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont titleFont = T::font(10.5, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    const QFontMetricsF tm(titleFont);
    QFont countFont = T::font(10.5, 500);
    const QString countText = QString::number(_count);
    const double pill = QFontMetricsF(countFont).horizontalAdvance(countText) + 12;
    const double room = std::max(0.0, width() - pill - 8);
    const QString title = tm.elidedText(_title.toUpper(), Qt::ElideRight, room);
    const double titleWidth = tm.horizontalAdvance(title);
    p.setFont(titleFont);
    p.setPen(T::textMuted());
    p.drawText(QRectF(0, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    const QRectF pillBox(titleWidth + 8, 2, pill, height() - 4);
    T::paintSurface(p, pillBox, Surface::plain(8, std::nullopt, 0, T::glass(0.07)));
    p.setFont(countFont);
    p.drawText(pillBox, Qt::AlignCenter, countText);
}

// --- EntryName ---

EntryName::EntryName(const QString &text, QFont font, std::function<QColor()> colour, int maxLines, QWidget *parent)
    : QWidget(parent), _text(text), _font(std::move(font)), _colour(std::move(colour)), _maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

QStringList EntryName::lines(int width) const
{
    QStringList out;
    if (width <= 0) return {_text};
    if (_laidOut[0].first == width) return _laidOut[0].second;
    if (_laidOut[1].first == width) {
        std::swap(_laidOut[0], _laidOut[1]);
        return _laidOut[0].second;
    }
    QTextLayout layout(_text, _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int start = 0;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (out.size() == _maxLines) {
            more = true;
            break;
        }
        out << _text.mid(line.textStart(), line.textLength());
        start = line.textStart();
    }
    layout.endLayout();
    if (more) {
        // The last shown line takes the rest of the name, cut with an ellipsis.
        const QFontMetricsF m(_font);
        out.back() = m.elidedText(_text.mid(start).simplified(), Qt::ElideRight, width);
        out.back() += QChar(0); // marks the cut; dropped when painting
    }
    _laidOut[1] = std::move(_laidOut[0]);
    _laidOut[0] = {width, out};
    return out;
}

bool EntryName::cut() const
{
    const QStringList shown = lines(width());
    return !shown.isEmpty() && shown.back().endsWith(QChar(0));
}

int EntryName::heightForWidth(int width) const
{
    const double lineHeight = std::ceil(QFontMetricsF(_font).height() * 1.0 + 1);
    return int(lineHeight * std::max<qsizetype>(1, lines(width).size()));
}

QSize EntryName::sizeHint() const
{
    if (_advance < 0) _advance = QFontMetricsF(_font).horizontalAdvance(_text);
    return {int(std::ceil(_advance)) + 1, heightForWidth(int(_advance) + 1)};
}

void EntryName::changeEvent(QEvent *event)
{
    // What the name measures can change with the style or the font.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        _laidOut = {};
        _advance = -1;
    }
    QWidget::changeEvent(event);
}

QSize EntryName::minimumSizeHint() const { return {20, heightForWidth(2000)}; }

void EntryName::resizeEvent(QResizeEvent *event)
{
    // The whole name shows on hover only where it is cut.
    setToolTip(cut() ? _text : QString());
    QWidget::resizeEvent(event);
}

void EntryName::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(_font);
    p.setPen(_colour ? _colour() : T::text());
    const QFontMetricsF m(_font);
    const QStringList shown = lines(width());
    const qsizetype count = shown.size();
    // Lines stand their height for width apart. Squeezed below it (a tile's height is fixed), they
    // close up, down to the font's ascent apart, rather than the last one losing its descenders.
    double spacing = std::ceil(m.height() + 1);
    if (count > 1 && spacing * count > height()) spacing = std::max(m.ascent(), (height() - m.height()) / (count - 1));
    const double block = m.height() + spacing * (count - 1);
    const double top = std::max(0.0, (height() - block) / 2);
    for (qsizetype i = 0; i < count; ++i) {
        QString line = shown[i];
        if (line.endsWith(QChar(0))) line.chop(1);
        p.drawText(QPointF(0, top + m.ascent() + i * spacing), line.trimmed());
    }
}

// --- DeskTile ---

HoverBox::Actions DeskTile::actionsOf(const Options &options)
{
    Actions actions;
    actions.onTap = options.onTap;
    actions.onDoubleTap = options.onDoubleTap;
    if (options.onSecondaryTap)
        actions.onSecondaryTap = [tap = options.onSecondaryTap](QPoint global, QPoint) { tap(global); };
    return actions;
}

DeskTile::DeskTile(Options options, QWidget *parent)
    : HoverBox(actionsOf(options), parent), _options(std::move(options))
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    if (_options.icon) row->addWidget(_options.icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    column->addStretch(1);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    QFont nameFont = T::font(13, 600);
    _name = new EntryName(
        _options.title, nameFont, [] { return T::text(); }, 2);
    nameRow->addWidget(_name, 1);
    for (QWidget *element : _options.trailing) nameRow->addWidget(element, 0, Qt::AlignVCenter);
    column->addLayout(nameRow);
    if (!_options.subtitle.isEmpty()) {
        auto *subtitle = new ElidedText(_options.subtitle, _options.monoSubtitle ? T::monoFont(11.5) : T::font(11.5),
                                        [] { return T::textMuted(); });
        subtitle->setObjectName(QStringLiteral("tile-subtitle"));
        column->addWidget(subtitle);
    }
    if (_options.footer) column->addWidget(_options.footer);
    column->addStretch(1);
    row->addLayout(column, 1);

    if (_options.picked) {
        auto *box = new AnyIcon(*_options.picked ? char32_t(0xe834) : char32_t(0xe835), 18,
                                *_options.picked ? &T::amber : &T::textFaint);
        box->setObjectName(QStringLiteral("tile-check"));
        row->addWidget(box, 0, Qt::AlignVCenter);
    } else if (_options.onEdit) {
        _pencil = new DeskPencil(KitTexts::of(this).edit, _options.onEdit);
        _pencil->setObjectName(_options.editKey);
        row->addWidget(_pencil, 0, Qt::AlignVCenter);
    }
    setContent(content);
    connect(this, &HoverBox::hoveredChanged, this, [this] { hoverChanged(); });
    if (_pencil) _pencil->setShown(_options.selected || _options.editing, false);
}

bool DeskTile::highlighted() const { return _options.selected || _options.editing || _options.picked.value_or(false); }

QColor DeskTile::fill() const
{
    if (highlighted()) return mix(T::raised(), T::amberWash(), T::amberWash().alphaF());
    if (hovered()) return mix(T::raised(), T::hover(), T::hover().alphaF());
    return T::raised();
}

QColor DeskTile::border() const
{
    if (_options.borderColor) return *_options.borderColor;
    if (highlighted()) return T::amber();
    return hovered() ? T::lineStrong() : T::line();
}

double DeskTile::borderWidth() const { return highlighted() || _options.borderColor ? 1.5 : 1.0; }

bool DeskTile::hasShadow() const { return hovered() && !highlighted(); }

void DeskTile::setBorderColor(std::optional<QColor> colour)
{
    _options.borderColor = std::move(colour);
    update();
}

void DeskTile::setMarked(bool selected, bool editing)
{
    _options.selected = selected;
    _options.editing = editing;
    // At once, as a tile made selected shows it: the fade is the pointer's.
    if (_pencil) _pencil->setShown(hovered() || selected || editing, false);
    update();
}

void DeskTile::hoverChanged()
{
    if (_pencil) _pencil->setShown(hovered() || _options.selected || _options.editing);
    update();
}

void DeskTile::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = borderWidth();
    const QRectF box = QRectF(rect()).adjusted(w / 2 + 1, w / 2, -w / 2 - 1, -w / 2 - 3);
    Surface surface = Surface::plain(10, border(), w, fill());
    if (hasShadow()) surface.shadows.push_back(Shadow{T::shadow(), QPointF(0, 3), 10, 0});
    T::paintSurface(p, box, surface);
    p.end();
    HoverBox::paintEvent(event);
}

// --- DeskTileGrid ---

DeskTileGrid::DeskTileGrid(int count, std::function<QWidget *(int)> builder, double tileHeight, QWidget *parent)
    : QWidget(parent), _count(std::max(0, count)), _builder(std::move(builder)), _tileHeight(tileHeight),
      _tiles(size_t(_count), nullptr)
{
    // The height follows the width (heightForWidth); a fixed vertical policy would make the
    // height at the hint's width (one column) the grid's minimum.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

DeskTileGrid::DeskTileGrid(RowsModel &model, Make make, double tileHeight, QWidget *parent)
    : DeskTileGrid(0, {}, tileHeight, parent)
{
    _model = &model;
    _builder = [this, make = std::move(make)](int index) { return make(*_model, index); };
    connect(&model, &QAbstractItemModel::rowsInserted, this, &DeskTileGrid::follow);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &DeskTileGrid::follow);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &DeskTileGrid::follow);
    connect(&model, &QAbstractItemModel::modelReset, this, &DeskTileGrid::follow);
    connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row) renew(row);
    });
    follow();
}

void DeskTileGrid::oneColumn()
{
    _oneColumn = true;
    _gap = 0;
}

DeskTileGrid *DeskTileGrid::rows(int count, std::function<QWidget *(int)> builder, int rowHeight, QWidget *parent)
{
    auto *grid = new DeskTileGrid(count, std::move(builder), rowHeight, parent);
    grid->oneColumn();
    return grid;
}

DeskTileGrid *DeskTileGrid::rows(RowsModel &model, Make make, int rowHeight, QWidget *parent)
{
    auto *grid = new DeskTileGrid(model, std::move(make), rowHeight, parent);
    grid->oneColumn();
    return grid;
}

QWidget *DeskTileGrid::tileOf(const QString &id) const
{
    const auto at = std::find(_ids.begin(), _ids.end(), id);
    return at == _ids.end() ? nullptr : _tiles[size_t(at - _ids.begin())];
}

namespace {
// A tile may be inside its own signal (a button that removed its row): it goes on the next turn.
void dropTile(QWidget *tile)
{
    tile->hide();
    tile->setParent(nullptr);
    tile->deleteLater();
}
} // namespace

void DeskTileGrid::follow()
{
    QHash<QString, QWidget *> kept;
    for (size_t i = 0; i < _ids.size(); ++i)
        if (_tiles[i]) kept.insert(_ids[i], _tiles[i]);
    std::vector<QString> ids;
    std::vector<QWidget *> tiles;
    for (int row = 0; row < _model->rowCount(); ++row) {
        ids.push_back(_model->at(row).id);
        tiles.push_back(kept.take(ids.back()));
    }
    for (QWidget *tile : std::as_const(kept)) dropTile(tile);
    const bool counted = int(ids.size()) != _count;
    _ids = std::move(ids);
    _tiles = std::move(tiles);
    _count = int(_tiles.size());
    if (counted) updateGeometry();
    // Not yet in its place, the grid would fix its height (see place): it is placed once shown.
    if (parentWidget()) place();
}

void DeskTileGrid::renew(int row)
{
    if (row < 0 || row >= int(_tiles.size()) || !_tiles[size_t(row)]) return;
    QWidget *old = _tiles[size_t(row)];
    if (_update && _update(old, *_model, row)) return;
    QWidget *focus = QApplication::focusWidget();
    const bool focused = focus && (focus == old || old->isAncestorOf(focus));
    QWidget *tile = _builder(row);
    _tiles[size_t(row)] = tile;
    if (tile) {
        tile->setParent(this);
        tile->setGeometry(cellRect(row));
        tile->show();
        if (focused) tile->setFocus(Qt::OtherFocusReason);
    }
    dropTile(old);
}

void DeskTileGrid::setTileHeight(double height)
{
    if (height == _tileHeight) return;
    _tileHeight = height;
    updateGeometry();
    place();
}

int DeskTileGrid::heightForWidth(int width) const
{
    const int columns = _oneColumn ? 1 : deskTileColumns(width);
    const int rows = (_count + columns - 1) / columns;
    return rows == 0 ? 0 : int(std::ceil(rows * _tileHeight + (rows - 1) * _gap));
}

QSize DeskTileGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 272;
    return {272, heightForWidth(w)};
}

QWidget *DeskTileGrid::tileAt(int index) const
{
    return index >= 0 && index < _count ? _tiles[size_t(index)] : nullptr;
}

int DeskTileGrid::builtCount() const
{
    return int(std::count_if(_tiles.begin(), _tiles.end(), [](QWidget *w) { return w != nullptr; }));
}

QRect DeskTileGrid::cellRect(int index) const
{
    const int column = index % _columns, row = index / _columns;
    const double gap = _gap;
    const double cellWidth = (width() - gap * (_columns - 1)) / _columns;
    const int x = int(std::round(column * (cellWidth + gap))), y = int(std::round(row * (_tileHeight + gap)));
    return QRect(x, y, int(std::round((column + 1) * (cellWidth + gap) - gap)) - x, int(std::round(_tileHeight)));
}

void DeskTileGrid::place()
{
    _columns = _oneColumn ? 1 : deskTileColumns(width());
    // In a layout the height comes from heightForWidth; alone (a scroll area's own widget) the
    // grid sets it.
    if (!(parentWidget() && parentWidget()->layout()) && heightForWidth(width()) != height())
        setFixedHeight(heightForWidth(width()));
    for (int i = 0; i < _count; ++i)
        if (_tiles[size_t(i)]) _tiles[size_t(i)]->setGeometry(cellRect(i));
    buildVisible();
}

void DeskTileGrid::buildVisible()
{
    if (!_scroller) {
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                _scroller = area;
                connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisible(); });
                break;
            }
    }
    // Set aside out of the scroll area's view (a list showing its no-match panel), none is in view.
    if (_scroller && !_scroller->viewport()->isAncestorOf(this)) return;
    int first = 0, last = _count - 1;
    if (_scroller && _scroller->viewport()->height() > 0) {
        // Rows within a screen above or below the viewport are built too, once the frame being
        // painted is done: that frame waits only for the rows in view.
        if (!_ahead && !_aheadAsked) {
            _aheadAsked = true;
            afterPendingPaint(this, [this] {
                _ahead = true;
                buildVisible();
            });
        }
        const QPoint top = mapFrom(_scroller->viewport(), QPoint(0, 0));
        const int screen = _scroller->viewport()->height();
        const int margin = _ahead ? screen : 0;
        const int rowHeight = int(_tileHeight) + _gap;
        const int firstRow = std::max(0, (top.y() - margin) / rowHeight);
        const int lastRow = std::max(0, (top.y() + screen + margin) / rowHeight);
        first = firstRow * _columns;
        last = std::min(_count - 1, (lastRow + 1) * _columns - 1);
    }
    for (int i = first; i <= last; ++i) {
        if (_tiles[size_t(i)]) continue;
        QWidget *tile = _builder(i);
        if (!tile) continue;
        tile->setParent(this);
        tile->setGeometry(cellRect(i));
        tile->show();
        _tiles[size_t(i)] = tile;
    }
}

void DeskTileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DeskTileGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    place();
}

bool DeskTileGrid::event(QEvent *event)
{
    if (event->type() == QEvent::Move) buildVisible();
    return QWidget::event(event);
}

} // namespace kit
