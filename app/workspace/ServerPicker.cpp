#include "app/workspace/ServerPicker.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/Rows.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/PanelViews.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/Tags.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace workspace {

using kit::T;

namespace {

QStringList words(const QString &query)
{
    return query.trimmed().toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

std::optional<QColor> pickerEnvironmentColour(const vault::AppData &data, const vault::Host &host)
{
    return kit::widgets::environmentColour(kit::widgets::environmentOf(data, &host));
}

// A 6 px dot in an environment's colour.
class EnvironmentDot final : public QWidget {
public:
    explicit EnvironmentDot(QColor colour) : _colour(std::move(colour)) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_colour);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor _colour;
};

QWidget *checkBox(bool checked)
{
    auto *box = new QWidget;
    box->setFixedSize(22, 22);
    if (checked) {
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new kit::AnyIcon(icon::check, 14, &T::amber), 0, Qt::AlignCenter);
    }
    return box;
}

// What a heading or a line of the picker shows.
struct PickerLine {
    QString key;
    QString title;
    int count = -1;
    bool pickable = false;
    bool local = false;
    std::optional<QColor> colour;
    QString colourTip;
    QString detail;
    bool tagHit = false;
    QString ago;
    bool checked = false;
    bool marked = false;
    bool operator==(const PickerLine &) const = default;
};

} // namespace

vault::ItemList<vault::Host> pickableHosts(const vault::AppData &data)
{
    vault::ItemList<vault::Host> out;
    for (const auto &host : data.hosts)
        if (!host->address.isEmpty() && host->protocol != vault::HostProtocol::telnet) out.push_back(host);
    return out;
}

QString pickerUser(const vault::AppData &data, const vault::Host &host)
{
    const auto identity = data.effectiveIdentity(host);
    return identity ? identity->username : QString();
}

bool pickerMatches(const vault::AppData &data, const vault::Host &host, const QString &query)
{
    const QStringList wanted = words(query);
    if (wanted.isEmpty()) return true;
    QStringList fields{host.title().toLower(), host.address.toLower(), pickerUser(data, host).toLower()};
    for (const QString &tag : host.tags) fields << tag.toLower();
    for (const QString &word : wanted)
        if (std::none_of(fields.begin(), fields.end(), [&](const QString &field) { return field.contains(word); }))
            return false;
    return true;
}

std::optional<QString> pickerTagHit(const vault::Host &host, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty() || host.title().toLower().contains(q) || host.address.toLower().contains(q)) return std::nullopt;
    for (const QString &tag : host.tags)
        if (tag.toLower().contains(q)) return tag;
    return std::nullopt;
}

std::optional<QString> pickerGroupPath(const vault::AppData &data, const vault::Host &host)
{
    if (!host.groupId) return std::nullopt;
    QStringList names;
    for (const auto &group : data.ancestors(host.groupId)) {
        const QString name = group->label.trimmed();
        if (!name.isEmpty()) names.prepend(name);
    }
    if (names.isEmpty()) return std::nullopt;
    return names.join(QStringLiteral(" / "));
}

PickableArrangement arrangePickable(const vault::AppData &data, const QString &query, const vault::ListChoice &choice)
{
    vault::ItemList<vault::Host> matched;
    for (const auto &host : pickableHosts(data))
        if (pickerMatches(data, *host, query)) matched.push_back(host);
    PickableArrangement out;
    if (query.trimmed().isEmpty()) {
        for (const auto &host : matched)
            if (host->lastConnected) out.recent.push_back(host);
        std::stable_sort(out.recent.begin(), out.recent.end(),
                         [](const auto &a, const auto &b) { return *a->lastConnected > *b->lastConnected; });
        if (out.recent.size() > 5) out.recent.resize(5);
    }
    vault::ItemFacts<std::shared_ptr<vault::Host>> facts = vault::VaultView::serverFacts(data);
    facts.group = [&data](const std::shared_ptr<vault::Host> &host) { return pickerGroupPath(data, *host); };
    out.sections = vault::VaultView::arrange(matched, facts, choice.sort, choice.groupBy);
    return out;
}

std::vector<vault::ItemGroupBy> pickerGroupBys(const vault::AppData &data)
{
    std::vector<vault::ItemGroupBy> out{vault::ItemGroupBy::group, vault::ItemGroupBy::none,
                                        vault::ItemGroupBy::environment};
    if (!vault::Tags::allTags(data).isEmpty()) out.push_back(vault::ItemGroupBy::tag);
    return out;
}

QString pickerSectionTitle(const PanelTexts &texts, vault::ItemGroupBy groupBy, const std::optional<QString> &key)
{
    switch (groupBy) {
    case vault::ItemGroupBy::group:
        return key ? *key : texts.t(QStringLiteral("noGroup"));
    case vault::ItemGroupBy::environment: {
        if (!key) return texts.t(QStringLiteral("noEnvironment"));
        const QString name = QStringLiteral("env.") + key->toLower();
        const QString label = texts.t(name);
        return label == name ? *key : label;
    }
    case vault::ItemGroupBy::tag:
        return key ? *key : texts.t(QStringLiteral("noTag"));
    default:
        return texts.t(QStringLiteral("servers"));
    }
}

PopoverPlace placeBelowAnchor(QSize screen, QRect anchor, bool tablet, int panelHeight)
{
    PopoverPlace place;
    const int below = screen.height() - (anchor.y() + anchor.height()) - 4 - 8;
    const int above = anchor.y() - 4 - 8;
    place.down = below >= 300 || below >= above;
    place.width = std::clamp(screen.width() - 16, 0, tablet ? 500 : 460);
    place.maxHeight = std::clamp(place.down ? below : above, 0, 520);
    const int height = std::min(panelHeight, place.maxHeight);
    place.x = std::clamp(anchor.x() - 6, 8, std::max(8, screen.width() - place.width - 8));
    place.y = place.down ? anchor.y() + anchor.height() + 4 : anchor.y() - 4 - height;
    return place;
}

// --- ServerPickerPanel ---

int ServerPickerPanel::contentHeight() const
{
    const QMargins m = layout()->contentsMargins();
    int height = m.top() + m.bottom();
    for (int i = 0; i < layout()->count(); ++i) {
        QLayoutItem *item = layout()->itemAt(i);
        if (item->widget() == _scroll) height += _scroll->widget()->sizeHint().height() + 2 * _scroll->frameWidth();
        else height += item->sizeHint().height();
    }
    return height + layout()->spacing() * std::max(0, layout()->count() - 1);
}

ServerPickerPanel::ServerPickerPanel(app::OpenVault &openVault, std::function<void(const PickedServer &)> onPick,
                                     std::function<void()> onClose, bool localSelected,
                                     std::optional<QString> selectedHostId, QWidget *parent)
    : QWidget(parent), _vault(openVault), _onPick(std::move(onPick)), _onClose(std::move(onClose)),
      _localSelected(localSelected), _selectedHostId(std::move(selectedHostId))
{
    setObjectName(QStringLiteral("server-picker"));
    const PanelTexts texts(_vault.language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(6);
    QPointer<ServerPickerPanel> self(this);
    _search = panelSearch(
        texts.t(QStringLiteral("searchHint")),
        [self](const QString &) {
            if (!self) return;
            self->_pointerMark.reset();
            self->rebuild();
            self->_scroll->verticalScrollBar()->setValue(0);
        },
        QStringLiteral("picker-search"));
    _search->editor()->installEventFilter(this);
    connect(_search, &kit::Field::submitted, this, [self] {
        if (self) self->open();
    });
    top->addWidget(_search, 1);
    auto *sort = new kit::ButtonFrame(
        kit::ButtonTone::secondary,
        [self] {
            if (self) self->openSortMenu();
        },
        30);
    sort->setObjectName(QStringLiteral("picker-sort"));
    sort->setLabel(QString(), kit::AnyIcon::Source(kit::QvGlyph::sort), 15);
    sort->setFixedSize(32, 30);
    sort->setToolTip(texts.t(QStringLiteral("sortAndGroup")));
    sort->setSemanticLabel(texts.t(QStringLiteral("sortAndGroup")));
    top->addWidget(sort);
    column->addLayout(top);
    column->addWidget(new kit::Hairline);
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(6, 6, 6, 6);
    innerColumn->setSpacing(0);
    // A sync while picking keeps the lines that did not change, with the pointer over one of them;
    // a move of the mark only tints two lines again.
    _rows = new kit::RowsModel(this);
    _column = new kit::ModelColumn(*_rows, [this](const kit::RowsModel &rows, int at) { return lineView(rows, at); });
    _column->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int at) {
        auto *row = qobject_cast<TintBox *>(widget);
        if (!row) return false;
        PickerLine line = rows.value<PickerLine>(at);
        PickerLine shown = row->property("line").value<PickerLine>();
        shown.marked = line.marked;
        if (!(shown == line)) return false;
        row->setSelected(line.marked);
        row->setProperty("marked", line.marked);
        row->setProperty("line", QVariant::fromValue(line));
        return true;
    });
    innerColumn->addWidget(_column);
    auto *none = panelText(texts.t(QStringLiteral("noMatch")), 13, 400, [] { return T::textMuted(); });
    none->setObjectName(QStringLiteral("picker-empty"));
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 18, 0, 18);
    none->hide();
    _empty = none;
    innerColumn->addWidget(_empty);
    innerColumn->addStretch(1);
    _scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);

    connect(&_vault.data(), &vault::AppData::updated, this, &ServerPickerPanel::rebuild);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &ServerPickerPanel::rebuild);
    rebuild();
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->_search->editor()->setFocus();
        self->reveal(true);
    });
}

void ServerPickerPanel::rebuild()
{
    const PanelTexts texts(_vault.language());
    const vault::AppData &data = _vault.data();
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::servers());
    const QString query = _search->text().trimmed();
    const bool searching = !query.isEmpty();
    const PickableArrangement arranged = arrangePickable(data, query, choice);
    const QString local = texts.t(QStringLiteral("thisMac"));
    const bool showLocal = !searching || local.toLower().contains(query.toLower());
    const QDateTime now = QDateTime::currentDateTime();

    _lines.clear();
    _lineIds.clear();
    std::vector<kit::RowsModel::Row> rows;
    const auto heading = [&](const QString &key, const QString &title, int count) {
        PickerLine line;
        line.key = key;
        line.title = title;
        line.count = count;
        rows.push_back({QStringLiteral("heading\n") + key, QVariant::fromValue(line)});
    };
    const auto add = [&](const QString &key, const PickedServer &value, bool recent) {
        PickerLine line;
        line.key = key;
        line.pickable = true;
        if (std::holds_alternative<QString>(value)) {
            line.local = true;
            line.title = local;
            line.checked = _localSelected;
        } else {
            const auto &host = std::get<std::shared_ptr<vault::Host>>(value);
            line.title = host->title();
            line.colour = pickerEnvironmentColour(data, *host);
            if (line.colour) line.colourTip = data.effectiveEnvironment(*host).value_or(QString());
            if (const auto tag = pickerTagHit(*host, query)) {
                line.detail = QLatin1Char('#') + *tag;
                line.tagHit = true;
            } else {
                const QString user = pickerUser(data, *host);
                line.detail = user.isEmpty() ? host->address : user + QLatin1Char('@') + host->address;
            }
            if (recent) line.ago = agoText(texts, host->lastConnected, now);
            line.checked = !_localSelected && _selectedHostId && host->id == *_selectedHostId;
        }
        const QString id = QStringLiteral("line\n") + key;
        _lines.push_back(value);
        _lineIds.push_back(id);
        rows.push_back({id, QVariant::fromValue(line)});
    };
    if (showLocal) add(QStringLiteral("picker-local"), PickedServer(QStringLiteral("local")), false);
    if (!arranged.recent.empty()) {
        heading(QStringLiteral("picker-heading-recent"), texts.t(QStringLiteral("recent")), -1);
        for (const auto &host : arranged.recent)
            add(QStringLiteral("picker-recent-") + host->id, PickedServer(host), true);
    }
    const bool headings = showLocal || arranged.sections.size() >= 2 || choice.groupBy != vault::ItemGroupBy::none ||
        !arranged.recent.empty();
    QHash<QString, int> seen;
    for (const auto &section : arranged.sections) {
        if (headings)
            heading(QStringLiteral("picker-heading-") + section.key.value_or(QStringLiteral("-")),
                    pickerSectionTitle(texts, choice.groupBy, section.key), int(section.items.size()));
        for (const auto &host : section.items) {
            const int n = ++seen[host->id];
            add(QStringLiteral("picker-host-") + host->id + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()),
                PickedServer(host), false);
        }
    }

    int start = -1;
    for (int i = 0; i < int(_lines.size()); ++i) {
        const PickedServer &line = _lines[size_t(i)];
        if (_localSelected ? std::holds_alternative<QString>(line)
                           : (std::holds_alternative<std::shared_ptr<vault::Host>>(line) && _selectedHostId &&
                              std::get<std::shared_ptr<vault::Host>>(line)->id == *_selectedHostId)) {
            start = i;
            break;
        }
    }
    int mark = _pointerMark ? *_pointerMark : (searching || start < 0) ? 0 : start;
    _mark = std::clamp(mark, 0, std::max(int(_lines.size()) - 1, 0));
    for (auto &row : rows) {
        auto line = row.value.value<PickerLine>();
        if (!line.pickable) continue;
        line.marked = !_lineIds.empty() && row.id == _lineIds[size_t(_mark)];
        row.value = QVariant::fromValue(line);
    }
    _rows->setRows(std::move(rows));
    _empty->setVisible(_lines.empty() && searching);
}

void ServerPickerPanel::markLine(int index)
{
    _mark = index;
    for (int i = 0; i < int(_lineIds.size()); ++i) {
        const int at = _rows->find(_lineIds[size_t(i)]);
        if (at < 0) continue;
        auto line = _rows->value<PickerLine>(at);
        line.marked = i == index;
        _rows->change(_lineIds[size_t(i)], QVariant::fromValue(line));
    }
}

QWidget *ServerPickerPanel::lineView(const kit::RowsModel &rows, int at)
{
    const PickerLine line = rows.value<PickerLine>(at);
    if (!line.pickable) {
        auto *heading = new QWidget;
        heading->setObjectName(line.key);
        auto *row = new QHBoxLayout(heading);
        row->setContentsMargins(8, 10, 8, 4);
        row->setSpacing(6);
        QFont font = T::font(10.5, 600);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        auto *text = new kit::ElidedText(line.title.toUpper(), font, [] { return T::textFaint(); });
        text->setObjectName(QStringLiteral("title"));
        text->setAccessibleName(line.title);
        row->addWidget(text, 0);
        if (line.count >= 0) {
            QFont figures = T::font(10.5, 500);
            row->addWidget(new kit::ElidedText(QString::number(line.count), figures, [] { return T::textFaint(); }));
        }
        row->addStretch(1);
        return heading;
    }
    // The line picks what it stands for when clicked, found again by its id: the rows around it
    // may have changed since it was made.
    QPointer<ServerPickerPanel> self(this);
    const QString id = rows.at(at).id;
    const auto indexOf = [self, id] {
        const auto found = std::find(self->_lineIds.begin(), self->_lineIds.end(), id);
        return found == self->_lineIds.end() ? -1 : int(found - self->_lineIds.begin());
    };
    auto *row = new TintBox({[self, indexOf] {
                                 if (!self || !self->_onPick) return;
                                 if (const int index = indexOf(); index >= 0)
                                     self->_onPick(self->_lines[size_t(index)]);
                             },
                             {},
                             {},
                             false},
                            6);
    row->setObjectName(line.key);
    row->setFixedHeight(38);
    row->setSelected(line.marked);
    row->setProperty("marked", line.marked);
    row->setProperty("line", QVariant::fromValue(line));
    connect(row, &kit::HoverBox::hoveredChanged, this, [self, indexOf](bool hovered) {
        if (!self || !hovered) return;
        const int index = indexOf();
        if (index < 0 || self->_pointerMark == index) return;
        self->_pointerMark = index;
        self->markLine(index);
    });
    auto *content = new QWidget;
    auto *box = new QHBoxLayout(content);
    box->setContentsMargins(8, 0, 6, 0);
    box->setSpacing(8);
    if (line.local) {
        auto *iconBox = new QWidget;
        iconBox->setFixedSize(22, 22);
        auto *iconLine = new QHBoxLayout(iconBox);
        iconLine->setContentsMargins(0, 0, 0, 0);
        iconLine->addWidget(new kit::AnyIcon(icon::laptop, 15, &T::textMuted), 0, Qt::AlignCenter);
        box->addWidget(iconBox);
        auto *name = panelText(line.title, 13, 500, [] { return T::text(); });
        name->setObjectName(QStringLiteral("title"));
        box->addWidget(name, 1);
        box->addWidget(checkBox(line.checked));
    } else {
        box->addWidget(new kit::EntryIcon(kit::QvGlyph::server));
        auto *name = panelText(line.title, 13, 500, [] { return T::text(); });
        name->setObjectName(QStringLiteral("title"));
        box->addWidget(name, 0);
        if (line.colour) {
            auto *dot = new EnvironmentDot(*line.colour);
            dot->setToolTip(line.colourTip);
            box->addWidget(dot);
        }
        box->addSpacing(4);
        box->addStretch(1);
        kit::ElidedText *detail = line.tagHit ? panelText(line.detail, 12, 500, [] { return T::amber(); })
                                              : panelText(
                                                    line.detail, 12, 400, [] { return T::textMuted(); }, true);
        detail->setObjectName(QStringLiteral("detail"));
        detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        detail->setMaximumWidth(190);
        box->addWidget(detail, 0);
        if (!line.ago.isEmpty()) {
            QFont figures = T::font(11.5);
            auto *ago = new kit::ElidedText(line.ago, figures, [] { return T::textFaint(); });
            ago->setObjectName(QStringLiteral("ago"));
            ago->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ago->setFixedWidth(72);
            box->addWidget(ago);
        }
        box->addWidget(checkBox(line.checked));
    }
    row->setContent(content);
    return row;
}

void ServerPickerPanel::move(int delta)
{
    if (_lines.empty()) return;
    const int count = int(_lines.size());
    _pointerMark = ((_mark + delta) % count + count) % count;
    rebuild();
    QPointer<ServerPickerPanel> self(this);
    const bool atStart = delta < 0;
    QTimer::singleShot(0, this, [self, atStart] {
        if (self) self->reveal(atStart);
    });
}

void ServerPickerPanel::open()
{
    if (_lines.empty() || !_onPick) return;
    _onPick(_lines[size_t(std::clamp(_mark, 0, int(_lines.size()) - 1))]);
}

void ServerPickerPanel::reveal(bool atStart)
{
    if (_mark < 0 || _mark >= int(_lineIds.size())) return;
    QWidget *line = _column->rowWidget(_lineIds[size_t(_mark)]);
    if (!line) return;
    QScrollBar *bar = _scroll->verticalScrollBar();
    if (_mark == 0) {
        bar->setValue(0);
        return;
    }
    const int top = line->mapTo(_scroll->widget(), QPoint(0, 0)).y();
    const int bottom = top + line->height();
    const int viewTop = bar->value();
    const int viewBottom = viewTop + _scroll->viewport()->height();
    if (top >= viewTop && bottom <= viewBottom) return;
    bar->setValue(atStart ? top : bottom - _scroll->viewport()->height());
}

bool ServerPickerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _search->editor()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::InputMethod) {
        _composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Down:
        move(+1);
        return true;
    case Qt::Key_Up:
        move(-1);
        return true;
    case Qt::Key_Escape:
        if (key->isAutoRepeat()) return true;
        if (_onClose) _onClose();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key->isAutoRepeat()) return true;
        // Text being composed by an input method is the field's.
        if (_composing) return false;
        open();
        return true;
    default:
        return false;
    }
}

void ServerPickerPanel::openSortMenu()
{
    const PanelTexts texts(_vault.language());
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::servers());
    QMenu *menu = kit::makeMenu(this);
    menu->setObjectName(QStringLiteral("picker-sort-menu"));
    kit::addMenuHeading(menu, texts.t(QStringLiteral("sortBy")));
    for (const vault::ItemSort sort : vault::ListKind::servers().sorts) {
        const QString name = vault::ListChoices::nameOf(sort);
        QAction *action = kit::addMenuItem(menu, name, texts.t(QStringLiteral("sort.") + name), true,
                                           QStringLiteral("picker-sort-") + name);
        action->setCheckable(true);
        action->setChecked(sort == choice.sort);
        connect(action, &QAction::triggered, this,
                [sort] { vault::ListChoices::set(vault::ListKind::servers(), std::nullopt, sort, std::nullopt); });
    }
    const std::vector<vault::ItemGroupBy> groupings = pickerGroupBys(_vault.data());
    if (groupings.size() >= 2) {
        menu->addSeparator();
        kit::addMenuHeading(menu, texts.t(QStringLiteral("groupBy")));
        for (const vault::ItemGroupBy groupBy : groupings) {
            const QString name = vault::ListChoices::nameOf(groupBy);
            QAction *action = kit::addMenuItem(menu, name, texts.t(QStringLiteral("group.") + name), true,
                                               QStringLiteral("picker-group-") + name);
            action->setCheckable(true);
            action->setChecked(groupBy == choice.groupBy);
            connect(action, &QAction::triggered, this, [groupBy] {
                vault::ListChoices::set(vault::ListKind::servers(), std::nullopt, std::nullopt, groupBy);
            });
        }
    }
    QPointer<ServerPickerPanel> self(this);
    connect(menu, &QMenu::aboutToHide, this, [self] {
        if (self) QTimer::singleShot(0, self, [self] { self->_search->editor()->setFocus(); });
    });
    auto *button = findChild<QWidget *>(QStringLiteral("picker-sort"));
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height() + 4)) : QCursor::pos());
}

void ServerPickerPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(T::lineStrong(), 1));
    p.setBrush(T::raised());
    p.drawPath(T::shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10));
}

// --- the popover ---

ServerPickerPopover::ServerPickerPopover(QWidget *window) : QWidget(window, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("server-picker-popover"));
    setAttribute(Qt::WA_TranslucentBackground);
}

ServerPickerPopover::~ServerPickerPopover()
{
    _ending = true;
    if (!_told) Q_EMIT finished();
}

void ServerPickerPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _told = true;
    Q_EMIT finished();
}

QCoro::Task<std::optional<PickedServer>> showServerPicker(QWidget *anchor, app::OpenVault &openVault,
                                                          std::optional<QString> selectedHostId, bool localSelected)
{
    if (!anchor || !anchor->window()) co_return std::nullopt;
    QWidget *window = anchor->window();
    auto result = std::make_shared<std::optional<PickedServer>>();
    QPointer<ServerPickerPopover> popover = new ServerPickerPopover(window);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new ServerPickerPanel(
        openVault,
        [popover, result](const PickedServer &value) {
            *result = value;
            if (popover) popover->hide();
        },
        [popover] {
            if (popover) popover->hide();
        },
        localSelected, std::move(selectedHostId));
    layout->addWidget(panel);
    const QRect anchorRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
    const PopoverPlace place = placeBelowAnchor(window->size(), anchorRect, true, panel->contentHeight());
    const auto fit = [&] {
        const int height = std::min(std::max(panel->contentHeight(), 160), place.maxHeight);
        const int y = place.down ? place.y : anchorRect.y() - 4 - height;
        popover->setGeometry(QRect(window->mapToGlobal(QPoint(place.x, y)), QSize(place.width, height)));
    };
    fit();
    popover->show();
    // The rows' heights are final once they are shown and styled: fit again to all of them.
    fit();
    co_await qCoro(popover.data(), &ServerPickerPopover::finished);
    if (popover && !popover->ending()) popover->deleteLater();
    co_return *result;
}

} // namespace workspace
