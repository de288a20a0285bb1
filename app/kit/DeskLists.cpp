#include "app/kit/DeskLists.h"

#include "app/kit/DeskTiles.h"
#include "app/kit/Field.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/ReadAsButton.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"

#include <cmath>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kit {

bool deskMatches(const QString &query, const std::vector<std::optional<QString>> &fields)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = query.trimmed().toLower().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty()) return true;
    QStringList present;
    for (const auto &f : fields)
        if (f) present << *f;
    const QString joined = present.join(QLatin1Char(' ')).toLower();
    return std::all_of(words.begin(), words.end(), [&joined](const QString &w) { return joined.contains(w); });
}

double deskTileHeight(double textScale) { return std::clamp(92.0 * (1 + 1.5 * (textScale - 1)), 92.0, 202.4); }

// Every tile keeps at least 260 px: 272 per column counts its share of the 12 px gaps.
int deskTileColumns(double width) { return std::clamp(int(std::floor((width + 12) / 272)), 1, 8); }

namespace {

// A small painted control: a hover fill and a painter for its content.
class Crumb final : public HoverBox {
public:
    Crumb(std::function<void()> onTap, std::function<void(QPainter &, const QRectF &)> paint, QSize size,
          QWidget *parent)
        : HoverBox(Actions{std::move(onTap), {}, {}, false}, parent), _paint(std::move(paint))
    {
        setFixedSize(size);
        readAsButton(this);
        connect(this, &HoverBox::hoveredChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hovered()) p.fillPath(T::shape(QRectF(rect()), 6), T::hover());
        _paint(p, QRectF(rect()));
    }

private:
    std::function<void(QPainter &, const QRectF &)> _paint;
};

class Pencil final : public HoverBox {
public:
    Pencil(std::function<void()> onEdit, bool shown, QWidget *parent)
        : HoverBox(Actions{std::move(onEdit), {}, {}, false}, parent), _shown(shown)
    {
        setFixedSize(26, 26);
        readAsButton(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_shown) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hovered()) p.fillPath(T::shape(QRectF(rect()), 6), T::hover());
        AnyIcon::paint(p, icons::edit, QRectF(5, 5, 16, 16), T::textMuted());
    }

private:
    bool _shown;
};

} // namespace

QWidget *deskRowPencil(const QString &key, std::function<void()> onEdit, bool shown)
{
    if (!onEdit) {
        auto *empty = new QWidget;
        empty->setFixedSize(0, 0);
        return empty;
    }
    auto *pencil = new Pencil(std::move(onEdit), shown, nullptr);
    pencil->setObjectName(key);
    pencil->setToolTip(KitTexts::of(QString()).edit);
    return pencil;
}

DeskPath::DeskPath(const QString &top, const QString &current, std::function<void()> onUp, QWidget *parent)
    : QWidget(parent)
{
    const KitTexts &texts = KitTexts::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(0);
    auto *up = new Crumb(
        onUp,
        [](QPainter &p, const QRectF &r) {
            AnyIcon::paint(p, icons::chevronLeft, QRectF(r.center().x() - 9, r.center().y() - 9, 18, 18),
                           T::textMuted());
        },
        QSize(26, 26), this);
    up->setObjectName(QStringLiteral("desk-path-up"));
    up->setToolTip(texts.back);
    row->addWidget(up);
    row->addSpacing(4);
    const QFont topFont = T::font(13, 500);
    const int topWidth = int(std::ceil(QFontMetricsF(topFont).horizontalAdvance(top))) + 12 + 1;
    auto *first = new Crumb(
        onUp,
        [top, topFont](QPainter &p, const QRectF &r) {
            p.setFont(topFont);
            p.setPen(T::amber());
            p.drawText(r.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, top);
        },
        QSize(topWidth, 24), this);
    first->setObjectName(QStringLiteral("desk-path-top"));
    first->setAccessibleName(top);
    row->addWidget(first);
    auto *chevron = new QWidget(this);
    chevron->setFixedSize(14, 14);
    row->addWidget(chevron);
    chevron->installEventFilter(this);
    struct ChevronPainter : QObject {
        using QObject::QObject;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                QPainter p(static_cast<QWidget *>(o));
                AnyIcon::paint(p, icons::chevronRight, QRectF(0, 0, 14, 14), T::textFaint());
                return true;
            }
            return false;
        }
    };
    chevron->installEventFilter(new ChevronPainter(chevron));
    auto *name = new ElidedText(current, T::font(13, 600), &T::text, this);
    name->setContentsMargins(6, 0, 6, 0);
    auto *nameBox = new QWidget(this);
    auto *nameLayout = new QHBoxLayout(nameBox);
    nameLayout->setContentsMargins(6, 0, 6, 0);
    nameLayout->addWidget(name);
    row->addWidget(nameBox, 1);
}

DeskTileFooter::DeskTileFooter(QWidget *leading, const QString &text, std::optional<QColor> colour, QWidget *trailing,
                               QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(14);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (leading) {
        row->addWidget(leading);
        row->addSpacing(5);
    }
    ColourRole role = colour ? ColourRole([c = *colour] { return c; }) : ColourRole(&T::textFaint);
    auto *label = new ElidedText(text, T::font(11, 500), role, this);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(label, 1);
    if (trailing) {
        row->addSpacing(6);
        row->addWidget(trailing);
    }
}

DeskFooterAction::DeskFooterAction(const QString &text, std::function<void()> onTap, QWidget *parent)
    : HoverBox(Actions{std::move(onTap), {}, {}, true}, parent)
{
    auto *label = new ElidedText(text, T::font(11.5, 600), &T::amber, this);
    label->setContentsMargins(0, 0, 0, 0);
    auto *box = new QWidget(this);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(label);
    setContent(box);
    connect(this, &HoverBox::hoveredChanged, label, [label](bool hovered) { label->setUnderline(hovered); });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

DeskSearchField::DeskSearchField(std::function<void(const QString &)> onChanged, QWidget *parent) : QWidget(parent)
{
    Field::Options options;
    options.hint = KitTexts::of(this).search;
    options.prefixIcon = AnyIcon::Source(icons::search);
    _field = new Field(options, this);
    _field->setObjectName(QStringLiteral("desk-search"));
    _field->setMaximumWidth(300 + 2 * FocusGlow::room);
    connect(_field, &Field::changed, this, [onChanged](const QString &text) {
        if (onChanged) onChanged(text);
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_field, 1);
    row->addStretch(0);
}

QWidget *deskNoMatch(QWidget *parent)
{
    const KitTexts &texts = KitTexts::of(parent);
    auto *panel = new EmptyState(QvGlyph::search, texts.nothingMatches, texts.tryAnotherWord, nullptr, parent);
    panel->setObjectName(QStringLiteral("list-no-match"));
    panel->setAutoFillBackground(true);
    return panel;
}

void deskHold(QWidget *holder, QWidget *shown, int stretch)
{
    auto *layout = static_cast<QBoxLayout *>(holder->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    layout->addWidget(shown, stretch);
}

// --- DeskSections ---

namespace {
class SheetArea final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::sheet());
    }
};

class EmptyArea final : public QWidget {
public:
    explicit EmptyArea(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("list-empty-area"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        setMinimumHeight(12);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (_onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
};

// A section's header line: its title and the number of its items.
QWidget *sectionHeader(const QString &title, int count)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 14, 0, 6);
    row->setSpacing(6);
    auto *name = new ElidedText(title.toUpper(), T::font(11.5, 600), &T::textMuted, box);
    row->addWidget(name);
    row->addWidget(new ElidedText(QString::number(count), T::font(11.5, 500), &T::textFaint, box));
    row->addStretch(1);
    return box;
}
} // namespace

DeskSections::DeskSections(Options options, QWidget *parent) : QScrollArea(parent), _options(std::move(options))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const bool tiles = _options.view == View::tiles;
    _content = new SheetArea;
    _content->setObjectName(tiles ? QStringLiteral("desk-list-tiles") : QStringLiteral("desk-list-rows"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int side = tiles ? 16 : 12;
    if (!tiles && _options.headerRow) column->addWidget(_options.headerRow());
    if (_options.pathTop) {
        auto *path = new DeskPath(*_options.pathTop, _options.pathCurrent, _options.onUp);
        path->setContentsMargins(side, 0, side, 0);
        column->addWidget(path);
    }
    auto *sections = new ModelColumn(
        _sections, [this](const RowsModel &sections, int row) { return sectionWidget(sections, row); });
    sections->setUpdate(
        [this](QWidget *section, const RowsModel &sections, int row) { return showHead(section, sections, row); });
    column->addWidget(sections);
    column->addSpacing(12);
    column->addWidget(new EmptyArea(_options.onEmptyTap, _content), 1);
    _noMatch = deskNoMatch(this);
    _noMatch->hide();
    setWidget(_content);
}

DeskSections::~DeskSections()
{
    // The items' views go before the models they follow.
    delete _content;
    delete _noMatch;
}

bool DeskSections::showsHeaders() const { return _headers; }

double DeskSections::tileHeight() const { return deskTileHeight(_options.textScale); }

QWidget *DeskSections::itemWidget(const QString &id) const
{
    for (const QPointer<DeskTileGrid> &grid : _grids)
        if (grid)
            if (QWidget *item = grid->tileOf(id)) return item;
    return nullptr;
}

void DeskSections::setSections(std::vector<Part> parts)
{
    _headers = _options.view == View::tiles || parts.size() >= 2 || (!parts.empty() && parts.front().titled);
    std::vector<RowsModel::Row> heads;
    for (Part &part : parts) {
        const int count = int(part.rows.size());
        RowsModel *&items = _items[part.id];
        if (!items) items = new RowsModel(this);
        items->setRows(std::move(part.rows));
        heads.push_back({part.id, QVariant::fromValue(Head{part.title, count, _headers})});
    }
    _sections.setRows(std::move(heads));
    // The list's own widget is the no-match panel while nothing is shown; the other waits aside.
    QWidget *shown = parts.empty() ? _noMatch : _content;
    if (widget() != shown) {
        QWidget *aside = takeWidget();
        aside->setParent(this);
        aside->hide();
        setWidget(shown);
        shown->show();
    }
}

namespace {
QWidget *headOf(QWidget *holder, const QString &id, const QString &title, int count, bool tiles)
{
    QWidget *header = sectionHeader(title, count);
    header->setObjectName(QStringLiteral("desk-section-") + id);
    const int side = tiles ? 16 : 12;
    header->setContentsMargins(side, 0, side, 0);
    header->setParent(holder);
    return header;
}
} // namespace

QWidget *DeskSections::sectionWidget(const RowsModel &sections, int row)
{
    const QString id = sections.at(row).id;
    const Head head = sections.value<Head>(row);
    RowsModel *items = _items.value(id);
    const bool tiles = _options.view == View::tiles;
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *holder = new QWidget(section);
    holder->setObjectName(QStringLiteral("desk-section-head"));
    auto *headColumn = new QVBoxLayout(holder);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->addWidget(headOf(holder, id, head.title, head.count, tiles));
    holder->setVisible(head.shown);
    column->addWidget(holder);
    DeskTileGrid *grid = nullptr;
    if (tiles) {
        auto *box = new QWidget(section);
        auto *margins = new QVBoxLayout(box);
        margins->setContentsMargins(16, 0, 16, 0);
        grid = new DeskTileGrid(*items, _options.make, tileHeight());
        margins->addWidget(grid);
        column->addWidget(box);
    } else {
        grid = DeskTileGrid::rows(*items, _options.make, _options.rowHeight);
        column->addWidget(grid);
    }
    _grids.insert(id, grid);
    // A section's items outlive its widget while the section is shown: one made again takes them.
    const QPointer<RowsModel> held(items);
    connect(section, &QObject::destroyed, &_sections, [this, id, held] {
        if (!held || _sections.find(id) >= 0 || _items.value(id) != held) return;
        _items.remove(id);
        _grids.remove(id);
        held->deleteLater();
    });
    return section;
}

bool DeskSections::showHead(QWidget *section, const RowsModel &sections, int row) const
{
    auto *holder = section->findChild<QWidget *>(QStringLiteral("desk-section-head"), Qt::FindDirectChildrenOnly);
    if (!holder) return false;
    const Head head = sections.value<Head>(row);
    const bool tiles = _options.view == View::tiles;
    QLayoutItem *was = holder->layout()->takeAt(0);
    if (was) {
        delete was->widget();
        delete was;
    }
    holder->layout()->addWidget(headOf(holder, sections.at(row).id, head.title, head.count, tiles));
    holder->setVisible(head.shown);
    return true;
}

// --- DeskEditShortcut ---

DeskEditShortcut::DeskEditShortcut(QWidget *list, std::function<void()> onOpen, std::function<void()> onEdit,
                                   std::function<bool()> locked)
    : QObject(list), _list(list), _onOpen(std::move(onOpen)), _onEdit(std::move(onEdit)), _locked(std::move(locked))
{
    qApp->installEventFilter(this);
}

DeskEditShortcut::~DeskEditShortcut() { qApp->removeEventFilter(this); }

bool DeskEditShortcut::inFront() const
{
    if (!_list->isVisible()) return false;
    QWidget *window = _list->window();
    if (QApplication::activeWindow() && QApplication::activeWindow() != window) return false;
    if (ModalHost *host = window->findChild<ModalHost *>(QString(), Qt::FindDirectChildrenOnly); host && host->top())
        return false;
    QWidget *focus = QApplication::focusWidget();
    return !focus || focus->window() == window;
}

namespace {
bool isTextInput(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w))
            return true;
    return false;
}
bool isFocusableControl(QWidget *w)
{
    return w && (qobject_cast<QAbstractButton *>(w) || qobject_cast<HoverBox *>(w) || w->inherits("kit::Switch"));
}
} // namespace

bool DeskEditShortcut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) return false;
    // One key event visits several objects on its way up; only the first one counts.
    auto *target = qobject_cast<QWidget *>(watched);
    QWidget *focus = QApplication::focusWidget();
    if (!target || (focus ? target != focus : !target->isWindow())) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat() && key->key() != Qt::Key_E) return false;
    if (_locked && _locked()) return false;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier && _onOpen) {
        if (!inFront() || isTextInput(focus) || isFocusableControl(focus)) return false;
        _onOpen();
        return true;
    }
    if (key->key() == Qt::Key_E && mods == Qt::ControlModifier && _onEdit) {
        if (!inFront()) return false;
        _onEdit();
        return true;
    }
    return false;
}

} // namespace kit
