#include "app/hosts/HostsPage.h"

#include "app/hosts/DeskTagChip.h"
#include "app/hosts/HostMenus.h"
#include "app/hosts/HostsPageTexts.h"
#include "app/hosts/SelectionBar.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Dialogs.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/IconFont.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/MotionViews.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/LockClosers.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ServerWatch.h"
#include "app/sessions/SessionTabs.h"
#include "data/DevicePrefs.h"
#include "data/QuickTarget.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/HostCopy.h"
#include "data/vault/HostMoves.h"
#include "data/vault/SyncService.h"
#include "data/vault/Tags.h"
#include "l10n/gen/Texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotimer.h>

namespace hosts {

using kit::T;
using vault::ItemGroupBy;

namespace {

const vault::ListKind &kind() { return vault::ListKind::servers(); }

std::optional<QColor> environmentColour(const std::optional<QString> &environment)
{
    return kit::widgets::environmentColour(vault::parseEnvironment(environment));
}

QString environmentLabel(const std::optional<QString> &environment, const PageTexts &t)
{
    switch (vault::parseEnvironment(environment)) {
    case vault::Environment::production:
        return t.t("production");
    case vault::Environment::staging:
        return t.t("staging");
    case vault::Environment::development:
        return t.t("development");
    case vault::Environment::none:
        break;
    }
    return {};
}

// A painted strip with a hover colour and a click action: the tag chips, the search-all row and
// the steps of the breadcrumb.
class Strip : public QWidget {
public:
    std::function<void()> onClick;
    std::function<void(QPainter &, const QRectF &, bool hovered)> paint;

    explicit Strip(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (paint) paint(p, rect(), underMouse());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    }
};

// A bar on the page colour with a line below: the header and the tag row.
class PaperBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::paper());
        p.fillRect(QRectF(0, height() - 1, width(), 1), T::line());
    }
};

// A step of the breadcrumb: shows its group when clicked and takes dropped hosts.
class PathStep final : public Strip {
public:
    std::function<bool(const QStringList &)> accepts;
    std::function<void(const QStringList &)> drop;
    bool dragOver = false;

    using Strip::Strip;

protected:
    static QStringList ids(const QMimeData *mime)
    {
        if (!mime || !mime->hasFormat(QString::fromLatin1(hostDragMime))) return {};
        return QString::fromUtf8(mime->data(QString::fromLatin1(hostDragMime)))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        const QStringList list = ids(event->mimeData());
        if (!list.isEmpty() && accepts && accepts(list)) {
            dragOver = true;
            update();
            event->acceptProposedAction();
        }
    }
    void dragLeaveEvent(QDragLeaveEvent *) override
    {
        dragOver = false;
        update();
    }
    void dropEvent(QDropEvent *event) override
    {
        dragOver = false;
        update();
        const QStringList list = ids(event->mimeData());
        if (list.isEmpty() || !accepts || !accepts(list)) return;
        event->acceptProposedAction();
        if (drop) drop(list);
    }
};

// The steps of the breadcrumb path: a row that scrolls sideways (the wheel turns it too) rather
// than widening the page, kept at its end so that the shown group is in sight.
class PathScroll final : public QScrollArea {
public:
    explicit PathScroll(QWidget *parent = nullptr) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(26);
        viewport()->setAutoFillBackground(false);
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
                [this](int, int maximum) { horizontalScrollBar()->setValue(maximum); });
    }
    QSize minimumSizeHint() const override { return {0, 26}; }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        const int along = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - along / 2);
        event->setAccepted(horizontalScrollBar()->maximum() > 0);
    }
};

// A text with one placeholder filled; kept out of coroutines, whose frames cannot hold the
// brace-initialised lists of the text table.
QString textWithName(const QString &language, const char *key, const QString &value, const char *name = "name")
{
    return PageTexts(language).t(key, {{QString::fromLatin1(name), value}});
}

} // namespace

// --- start and end ---

HostsPage::HostsPage(PageServices services, QWidget *parent)
    : QWidget(parent), _services(services), _vault(services), _tabs(services), _openers(services), _servers(services)
{
    setObjectName(QStringLiteral("hosts-page"));
    if (CloudAccounts *cloud = cloudAccounts().get()) cloud->refreshStale(_vault);
    const PageTexts t(language());
    auto &data = _vault.data();

    _listSide = new QWidget;
    _listSide->setObjectName(QStringLiteral("hosts-list-side"));
    auto *column = new QVBoxLayout(_listSide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header bar.
    _header = new PaperBar;
    _header->setObjectName(QStringLiteral("hosts-header"));
    _header->setFixedHeight(52);
    auto *bar = new QHBoxLayout(_header);
    bar->setContentsMargins(16, 0, 16, 1);
    bar->setSpacing(10);
    _title = new kit::ElidedText(t.t("servers"), T::font(15, 600), &T::text);
    _title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bar->addWidget(_title);
    kit::Field::Options searchOptions;
    searchOptions.hint = t.t("searchHint");
    searchOptions.prefixIcon = kit::icons::search;
    _search = new kit::Field(searchOptions);
    _search->setObjectName(QStringLiteral("server-filter"));
    _search->setMaximumWidth(340 + 2 * kit::FocusGlow::room);
    _search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_search, &kit::Field::changed, this, [this](const QString &text) { setQuery(text); });
    connect(_search, &kit::Field::submitted, this, [this](const QString &text) { quickConnect(text); });
    bar->addWidget(_search, 1);
    auto *searchIcon = new kit::FlatButton(
        QString(),
        [this] {
            _searchOpen = true;
            layoutHeader();
            _search->editor()->setFocus();
        },
        kit::FlatButton::Options{kit::icons::search});
    searchIcon->setToolTip(t.t("searchHint"));
    searchIcon->setObjectName(QStringLiteral("search-open"));
    _searchIcon = searchIcon;
    bar->addWidget(_searchIcon);
    auto *searchClose = new kit::FlatButton(
        QString(),
        [this] {
            _searchOpen = false;
            _search->setText(QString());
            setQuery(QString());
            layoutHeader();
        },
        kit::FlatButton::Options{char32_t(0xe5cd)});
    searchClose->setToolTip(t.t("close"));
    searchClose->setObjectName(QStringLiteral("search-close"));
    _searchClose = searchClose;
    bar->addWidget(_searchClose);
    bar->addStretch(0);
    // The tags serve the first rebuild below as well.
    _tags = vault::Tags::allTags(data);
    _tagsFresh = true;
    placeListOptions();
    QPointer<HostsPage> self(this);
    auto *add = new kit::SplitButton(
        t.t("newServer"), kit::QvGlyph::add,
        [self] {
            if (self) self->newHost();
        },
        [self](QWidget *arrow) {
            if (PageViews *views = pageViews().get(); self && views) views->addMenu(*self, arrow);
        },
        t.t("moreWaysToAdd"), QStringLiteral("add-menu"));
    add->setObjectName(QStringLiteral("add-server"));
    _add = add;
    bar->addWidget(_add);
    column->addWidget(_header);
    // Team access waiting, received sends, then sync conflicts.
    if (TeamWaitingBanner *team = teamWaitingBanner().get())
        if (QWidget *banner = team->banner(_services)) column->addWidget(banner);
    if (HostSends *sends = hostSends().get())
        if (QWidget *banner = sends->waitingBand(_services)) column->addWidget(banner);
    if (SyncConflictsNotice *conflicts = syncConflictsNotice().get())
        if (QWidget *notice = conflicts->notice(this, _vault)) column->addWidget(notice);

    // Tag row, search-all row, selection bar slot.
    _tagRow = new PaperBar;
    _tagRow->setObjectName(QStringLiteral("tag-filter"));
    _tagRow->setFixedHeight(40);
    auto *tagLine = new QHBoxLayout(_tagRow);
    tagLine->setContentsMargins(16, 4, 16, 4);
    tagLine->setSpacing(8);
    auto *tagIcon = new kit::AnyIcon(char32_t(0xe892), 16, &T::textMuted);
    tagIcon->setToolTip(t.t("filterByTag"));
    tagLine->addWidget(tagIcon);
    auto *chipScroll = new QScrollArea;
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setStyleSheet(QStringLiteral("background: transparent"));
    auto *chips = new QWidget;
    _tagChips = new QHBoxLayout(chips);
    _tagChips->setContentsMargins(0, 0, 0, 0);
    _tagChips->setSpacing(6);
    chipScroll->setWidget(chips);
    tagLine->addWidget(chipScroll, 1);
    column->addWidget(_tagRow);

    auto *searchAll = new Strip;
    searchAll->setObjectName(QStringLiteral("search-all-vaults"));
    searchAll->setFixedHeight(34);
    searchAll->onClick = [self] {
        if (self) self->_vault.data().chooseScope(std::nullopt);
    };
    _searchAll = searchAll;
    column->addWidget(_searchAll);

    _bar = nullptr;

    // Body: the empty state (built when first needed), the list, or the tiles.
    _body = new QStackedWidget;

    HostList::Actions actions;
    actions.click = [self](const ListRow &row, Qt::KeyboardModifiers mods) {
        if (!self) return;
        switch (row.kind) {
        case ListRow::backRow: {
            const auto group = self->_vault.data().group(self->_view.groupId);
            self->enter(group ? group->parentId : std::nullopt);
            break;
        }
        case ListRow::localRow:
            self->selectLocal();
            break;
        case ListRow::groupRow:
            self->select(row.group->id, true, mods);
            break;
        case ListRow::hostRow:
            self->select(row.host->id, false, mods);
            break;
        default:
            break;
        }
    };
    actions.doubleClick = [self](const ListRow &row) {
        if (!self) return;
        if (row.kind == ListRow::localRow) self->_openers.openLocal();
        else if (row.kind == ListRow::groupRow) self->enter(row.group->id);
        else if (row.kind == ListRow::hostRow && opensDirectly(*row.host)) self->openHost(row.host);
    };
    actions.menu = [self](const ListRow &row, QPoint global) {
        if (!self) return;
        if (row.kind == ListRow::localRow) self->localMenu(global);
        else if (row.kind == ListRow::groupRow) self->groupMenu(row.group, global);
        else if (row.kind == ListRow::hostRow) self->hostMenu(row.host, global);
    };
    actions.togglePick = [self](const ListRow &row) {
        if (!self) return;
        if (row.kind == ListRow::groupRow) self->toggle(row.group->id, true);
        else if (row.kind == ListRow::hostRow) self->toggle(row.host->id, false);
    };
    actions.edit = [self](const ListRow &row) {
        if (!self) return;
        if (row.kind == ListRow::groupRow) self->editEntry(row.group);
        else if (row.kind == ListRow::hostRow) self->editEntry(row.host);
    };
    actions.audit = [self](const ListRow &row) {
        if (PageViews *views = pageViews().get(); self && views && row.host)
            views->showAudit(self, self->_servers, row.host);
    };
    actions.emptyArea = [self] {
        if (!self) return;
        self->_selectedId.reset();
        self->_localSelected = false;
        self->closeIfClean();
        self->rebuild();
    };
    actions.sortBy = [self](vault::ItemSort sort) {
        if (self) self->setSort(sort);
    };
    actions.cells = [self](const ListRow &row) { return self ? self->cellsOf(row) : RowCells{}; };
    actions.accepts = [self](const QStringList &ids, const vault::HostGroup &group) {
        if (!self) return false;
        for (const QString &id : ids) {
            const auto host = self->_vault.data().host(id);
            if (!host || !self->accepts(*host, &group)) return false;
        }
        return true;
    };
    actions.drop = [self](const QStringList &ids, const QString &groupId) {
        if (!self) return;
        for (const QString &id : ids)
            if (const auto host = self->_vault.data().host(id)) self->dropOn(*host, groupId);
    };
    actions.draggable = [self](const vault::Host &host) {
        return self && self->_vault.data().canWriteIn(host.vaultId);
    };
    _list = new HostList(std::move(actions));
    _list->setFocusPolicy(Qt::StrongFocus);
    _listColumn = new QWidget;
    auto *listColumn = new QVBoxLayout(_listColumn);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    listColumn->addWidget(_list, 1);
    _body->addWidget(_listColumn);
    column->addWidget(_body, 1);

    _with = new kit::WithInspector(_listSide);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_with);

    _keys = new kit::DeskEditShortcut(
        _list,
        [self] {
            if (self) self->activateSelected();
        },
        [self] {
            if (self && self->_selectedId) self->editSelected();
        },
        [self] { return self && self->_tabs.locked(); });
    // Start: the page's actions, a parked editor, open requests and the lock's form closing.
    PageLink &link = PageLink::of(_tabs);
    HostsPageActions pageActions;
    pageActions.newServer = [self] {
        if (self) self->newHost();
    };
    pageActions.editServer = [self](std::shared_ptr<vault::Host> host) {
        if (self && host && !self->editing(host->id))
            self->open([self, host] { return self->hostEditor(host, false); });
    };
    pageActions.importSshConfig = [self] {
        if (PageViews *views = pageViews().get(); self && views) views->import(*self, QStringLiteral("ssh"));
    };
    pageActions.importCsv = [self] {
        if (PageViews *views = pageViews().get(); self && views) views->import(*self, QStringLiteral("csv"));
    };
    pageActions.importPutty = [self] {
        if (PageViews *views = pageViews().get(); self && views) views->import(*self, QStringLiteral("putty"));
    };
    pageActions.connectCloud = [self](const QString &id) {
        if (CloudAccounts *cloud = cloudAccounts().get(); self && cloudProviderIds().contains(id) && cloud)
            cloud->connect(*self, id);
    };
    pageActions.focusSearch = [self] {
        if (!self) return;
        self->_searchOpen = true;
        self->layoutHeader();
        self->_search->editor()->setFocus();
    };
    link.actions = pageActions;
    if (auto parked = kit::parkedEditors().find(QStringLiteral("hosts")); parked != kit::parkedEditors().end()) {
        // Taken back once; dropped when its item was deleted meanwhile.
        const std::any held = std::move(parked->second);
        kit::parkedEditors().erase(parked);
        const auto *editor = std::any_cast<std::shared_ptr<ServerEditor>>(&held);
        if (editor && *editor &&
            ((*editor)->isNew() || ((*editor)->host() && data.host((*editor)->host()->id)) ||
             ((*editor)->group() && data.group((*editor)->group()->id))))
            _edit = *editor;
    }
    const auto takeRequest = [self] {
        if (!self) return;
        PageLink &l = PageLink::of(self->_tabs);
        if (auto host = l.take<vault::Host>()) self->open([self, host] { return self->hostEditor(host, false); });
        else if (auto group = l.take<vault::HostGroup>())
            self->open([self, group] { return self->groupEditor(group); });
    };
    connect(&link, &PageLink::requested, this, takeRequest);
    _lockClosers = &app::LockClosers::of(_tabs);
    _closerId = _lockClosers->add([self] {
        if (self) self->closeForLock();
    });
    QTimer::singleShot(0, this, takeRequest);

    connect(&data, &vault::AppData::updated, this, [this] {
        _sortedValid = false;
        requestRebuild();
    });
    // The connection marks follow the tabs, the security cells the audits.
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, &HostsPage::requestRebuild);
    connect(&_servers.auditsNotifier(), &app::Notifier::changed, this, &HostsPage::requestRebuild);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] {
        _sortedValid = false;
        requestRebuild();
    });
    qApp->installEventFilter(this);
    rebuild();
}

void HostsPage::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), T::paper()); }

HostsPage::~HostsPage()
{
    *_alive = false;
    qApp->removeEventFilter(this);
    PageLink &link = PageLink::of(_tabs);
    if (_lockClosers) _lockClosers->remove(_closerId);
    link.actions.reset();
    if (!_edit) return;
    // What auto-save still owes is written before the page goes; only a changed editor is parked.
    _edit->flushAutoSave();
    if (_edit->dirty()) kit::parkedEditors()[QStringLiteral("hosts")] = std::move(_edit);
}

QString HostsPage::language() const { return _vault.language(); }

// --- building ---

void HostsPage::requestRebuild()
{
    if (_rebuildPending) return;
    _rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (_rebuildPending) rebuild();
    });
}

void HostsPage::rebuild()
{
    _rebuildPending = false;
    auto &data = _vault.data();
    const auto &prefs = appdata::DevicePrefs::shared();
    _choice = vault::ListChoices::of(kind(), prefs);
    if (_edit && !_edit->isNew()) {
        const bool exists = _edit->isGroup() ? bool(data.group(_edit->itemId())) : bool(data.host(_edit->itemId()));
        if (!exists) _edit.reset();
        else if (!data.inScope(_edit->vaultId())) closeIfClean();
    }
    if (!_sortedValid || _sortedBy != _choice.sort) {
        _sorted = sortedHosts(data, _choice.sort);
        if (!_tagsFresh) _tags = vault::Tags::allTags(data);
        _searchTexts.clear();
        _searchTextsValid = false;
        _groupCounts = hosts::groupCounts(data);
        _sortedBy = _choice.sort;
        _sortedValid = true;
    }
    // The search texts wait for the first search: an unsearched page never needs them.
    if (!_searchTextsValid && !_view.query.trimmed().isEmpty()) {
        _searchTexts = searchTexts(_sorted);
        _searchTextsValid = true;
    }
    _tagsFresh = false;
    placeListOptions();
    pruneView(data, _choice, _view, &_tags);
    _arranged = arrangeHosts(data, _choice, _view, prefs.serversInGroups, &_sorted, &_tags,
                             _searchTextsValid ? &_searchTexts : nullptr);
    _shownIds = _arranged.shownIds();
    _pickedHosts.removeIf([&](const QString &id) { return !data.host(id); });
    _pickedGroups.removeIf([&](const QString &id) { return !data.group(id); });
    if (_selectedId && !data.host(_selectedId) && !data.group(_selectedId)) _selectedId.reset();
    _showsLocal = showsLocal(prefs.showThisMac, _view, language());

    layoutHeader();
    rebuildTagRow();
    // Search-all row.
    const bool searchAll = data.scopeKey() && _view.searching() && _arranged.outsideMatches > 0;
    _searchAll->setVisible(searchAll);
    if (searchAll) {
        const QString text = PageTexts(language()).t("searchAll");
        const int count = _arranged.outsideMatches;
        static_cast<Strip *>(_searchAll)->paint = [text, count](QPainter &p, const QRectF &box, bool hovered) {
            p.fillRect(box, T::paper());
            if (hovered) p.fillRect(box, T::hover());
            p.fillRect(QRectF(0, box.bottom() - 1, box.width(), 1), T::line());
            kit::AnyIcon::paint(p, char32_t(0xe53b), QRectF(16, (box.height() - 16) / 2, 16, 16), T::textMuted());
            p.setFont(T::font(12.5, 500));
            p.setPen(T::text());
            p.drawText(box.adjusted(42, 0, -60, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
            p.setPen(T::textMuted());
            p.drawText(box.adjusted(0, 0, -16, 0), Qt::AlignVCenter | Qt::AlignRight, QString::number(count));
        };
        _searchAll->update();
    }
    // Selection bar.
    if (picking() && !_bar) {
        _bar = new SelectionBar(*this);
        // Just above the body, below whatever banners the page shows.
        auto *column = static_cast<QVBoxLayout *>(_listSide->layout());
        column->insertWidget(column->indexOf(_body), _bar);
    } else if (!picking() && _bar) {
        _bar->deleteLater();
        _bar->hide();
        _bar = nullptr;
    }
    if (_bar) _bar->refresh();
    // Body.
    if (_arranged.emptyScope) {
        if (!_empty) buildEmptyState();
        _body->setCurrentWidget(_empty);
    } else if (PageViews *views = pageViews().get(); _choice.tiles() && views) {
        QWidget *tiles = views->tiles(*this, _tiles);
        if (tiles != _tiles) {
            if (_tiles) _tiles->deleteLater();
            _tiles = tiles;
            _body->addWidget(_tiles);
        }
        _body->setCurrentWidget(_tiles);
    } else {
        _body->setCurrentWidget(_listColumn);
        rebuildRows();
    }
    rebuildInspector();
}

void HostsPage::placeListOptions()
{
    const bool byTag = !_tags.isEmpty();
    PageViews *views = pageViews().get();
    if (!views || (_listOptions && byTag == _listOptionsByTag)) return;
    std::vector<int> groupings{int(ItemGroupBy::group), int(ItemGroupBy::none), int(ItemGroupBy::environment)};
    if (byTag) groupings.push_back(int(ItemGroupBy::tag));
    QWidget *made = views->listOptionsMenu(_vault, groupings);
    if (!made) return;
    auto *bar = static_cast<QHBoxLayout *>(_header->layout());
    // Before the add button, where the first one went.
    int at = bar->indexOf(_add);
    if (_listOptions) {
        at = bar->indexOf(_listOptions);
        bar->removeWidget(_listOptions);
        _listOptions->hide();
        _listOptions->deleteLater();
    }
    bar->insertWidget(at < 0 ? bar->count() : at, made);
    _listOptions = made;
    _listOptionsByTag = byTag;
}

void HostsPage::buildEmptyState()
{
    const PageTexts t(language());
    QPointer<HostsPage> self(this);
    auto *emptyActions = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyActions);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(12);
    // The first server's address goes into its form.
    if (editsItems()) {
        auto *addressField = new kit::Field([&] {
            kit::Field::Options o;
            o.hint = t.t("addressHint");
            o.monospace = true;
            return o;
        }());
        addressField->setObjectName(QStringLiteral("first-address"));
        connect(addressField, &kit::Field::changed, this,
                [this](const QString &text) { _firstAddress = text.trimmed(); });
        connect(addressField, &kit::Field::submitted, this, [this](const QString &text) { newHost(text.trimmed()); });
        auto *addressRow = new QHBoxLayout;
        emptyColumn->addLayout(addressRow);
        addressRow->addWidget(addressField, 1);
        auto *addFirst = new kit::PrimaryButton(t.t("add"), [self] {
            if (self) self->newHost(self->_firstAddress);
        });
        addFirst->setObjectName(QStringLiteral("first-add"));
        addressRow->addWidget(addFirst);
    }
    auto *importRow = new QHBoxLayout;
    importRow->addStretch(1);
    auto *importSsh = new kit::FlatButton(
        t.t("importSsh"),
        [self] {
            if (PageViews *views = pageViews().get(); self && views) views->import(*self, QStringLiteral("ssh"));
        },
        kit::FlatButton::Options{kit::QvGlyph::importitem});
    importSsh->setObjectName(QStringLiteral("empty-import-ssh"));
    auto *importCsv = new kit::FlatButton(
        t.t("importCsv"),
        [self] {
            if (PageViews *views = pageViews().get(); self && views) views->import(*self, QStringLiteral("csv"));
        },
        kit::FlatButton::Options{char32_t(0xe8ef)});
    importCsv->setObjectName(QStringLiteral("empty-import-csv"));
    if (!pageViews().filled()) {
        importSsh->setOnPressed(nullptr);
        importCsv->setOnPressed(nullptr);
    }
    importRow->addWidget(importSsh);
    importRow->addWidget(importCsv);
    importRow->addStretch(1);
    emptyColumn->addLayout(importRow);
    _empty = new kit::EmptyState(kit::QvGlyph::server, t.t("noServersTitle"), t.t("noServersText"), emptyActions);
    _empty->setObjectName(QStringLiteral("hosts-empty"));
    _body->addWidget(_empty);
}

void HostsPage::layoutHeader()
{
    const bool narrow = width() > 0 && width() < 430;
    const bool searchShown = !narrow || _searchOpen || !_view.query.isEmpty();
    _title->setVisible(!narrow || !searchShown);
    _search->setVisible(searchShown);
    _searchIcon->setVisible(narrow && !searchShown);
    _searchClose->setVisible(narrow && searchShown);
    if (_listOptions) _listOptions->setVisible(!narrow || !searchShown);
    // Adding a server opens its form.
    _add->setVisible((!narrow || !searchShown) && editsItems());
    if (auto *split = qobject_cast<kit::SplitButton *>(_add)) {
        const PageTexts t(language());
        const bool labelled = width() == 0 || width() >= 560;
        split->main()->setLabel(labelled ? t.t("newServer") : QString(), kit::QvGlyph::add);
        split->main()->setToolTip(labelled ? QString() : t.t("newServer"));
    }
}

void HostsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutHeader();
}

void HostsPage::rebuildTagRow()
{
    const QStringList &tags = _arranged.tags;
    _tagRow->setVisible(!tags.isEmpty());
    while (QLayoutItem *item = _tagChips->takeAt(0)) {
        // A chip may be the one being clicked: hidden now, deleted once its event is over.
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (tags.isEmpty()) return;
    QPointer<HostsPage> self(this);
    for (const QString &tag : tags) {
        const bool chosen = _view.tagFilter.contains(tag, Qt::CaseInsensitive);
        auto *chip = new DeskTagChip(tag, chosen, [self, tag] {
            if (self) self->toggleTag(tag);
        });
        chip->setObjectName(QStringLiteral("tag-chip-") + tag);
        _tagChips->addWidget(chip);
    }
    if (!_view.tagFilter.isEmpty()) {
        auto *clear = new kit::FlatButton(PageTexts(language()).t("clearFilter"), [self] {
            if (self) self->clearTags();
        });
        clear->setObjectName(QStringLiteral("tag-filter-clear"));
        _tagChips->addWidget(clear);
    }
    _tagChips->addStretch(1);
}

void HostsPage::rebuildRows()
{
    const PageTexts t(language());
    auto &data = _vault.data();
    std::vector<ListRow> rows;
    if (_view.groupId) {
        if (const auto group = data.group(_view.groupId)) {
            ListRow back;
            back.kind = ListRow::backRow;
            back.key = QStringLiteral("group-up");
            back.title = t.t("backFrom", {{QStringLiteral("name"), groupName(*group, language())}});
            rows.push_back(back);
        }
    }
    if (_showsLocal) {
        ListRow local;
        local.kind = ListRow::localRow;
        local.key = QStringLiteral("this-mac");
        local.title = t.t("thisComputer");
        local.detail = t.t("localTerminal") + QStringLiteral(" · ") + localSystemName();
        rows.push_back(local);
    }
    rows.reserve(_arranged.groups.size() + size_t(_arranged.hostCount()) + _arranged.sections.size() + 3);
    for (const auto &g : _arranged.groups) {
        ListRow row;
        row.kind = ListRow::groupRow;
        row.group = g;
        rows.push_back(std::move(row));
    }
    const bool headed = _choice.groupBy == ItemGroupBy::environment || _choice.groupBy == ItemGroupBy::tag;
    for (const auto &section : _arranged.sections) {
        if (headed) {
            ListRow header;
            header.kind = ListRow::sectionRow;
            header.key = QStringLiteral("section-servers-") + section.key.value_or(QString());
            if (_choice.groupBy == ItemGroupBy::environment)
                header.title = section.key ? environmentLabel(section.key, t) : t.t("noEnvironment");
            else header.title = section.key ? *section.key : t.t("noTag");
            header.count = int(section.items.size());
            rows.push_back(header);
        }
        for (const auto &h : section.items) {
            ListRow row;
            row.kind = ListRow::hostRow;
            row.host = h;
            rows.push_back(std::move(row));
        }
    }
    if (!_showsLocal && _arranged.groups.empty() && _arranged.hostCount() == 0) {
        ListRow none;
        none.kind = ListRow::noMatchRow;
        none.key = QStringLiteral("no-match");
        none.title = appdata::parseQuickTarget(_view.query) ? t.t("noMatch") : t.t("noMatchForms");
        rows.push_back(none);
    }
    ListState state;
    state.selectedId = _selectedId;
    state.localSelected = _localSelected;
    for (const QString &id : _pickedHosts) state.picked.insert(id);
    for (const QString &id : _pickedGroups) state.picked.insert(id);
    if (_edit && !_edit->isNew()) state.editingId = _edit->itemId();
    state.picking = picking();
    state.sort = _choice.sort;
    state.headers = QStringList{t.t("hName"), t.t("hEnvironment"), t.t("hAddress"),
                                t.t("hUser"), t.t("hSecurity"),    t.t("hLastConnected")};
    _list->setRows(std::move(rows), std::move(state));
}

RowCells HostsPage::cellsOf(const ListRow &row) const
{
    const PageTexts t(language());
    auto &data = _vault.data();
    RowCells cells;
    if (row.group) {
        const auto &g = *row.group;
        cells.name = groupName(g, language());
        cells.accent = environmentColour(g.environment);
        cells.environmentColour = cells.accent;
        cells.environment = environmentLabel(g.environment, t);
        cells.production = vault::parseEnvironment(g.environment) == vault::Environment::production;
        cells.address = t.count("serverCount", _groupCounts.hosts.value(g.id));
        cells.writable = data.canWriteIn(g.vaultId);
        return cells;
    }
    if (!row.host) return cells;
    const auto &h = *row.host;
    // A host with neither label nor address is listed as a new server, serial or not.
    cells.name = h.title(language());
    const auto environment = data.effectiveEnvironment(h);
    cells.accent = environmentColour(environment);
    cells.environmentColour = cells.accent;
    cells.environment = environmentLabel(environment, t);
    cells.production = vault::parseEnvironment(environment) == vault::Environment::production;
    cells.address = vault::VaultView::serverAddressLine(data, h, false);
    if (const auto login = data.effectiveIdentity(h)) cells.user = login->username;
    if (PageViews *views = pageViews().get())
        if (auto security = views->securityText(_servers, h)) {
            cells.security = security->text;
            cells.securityColour = security->colour;
            cells.securityOpens = security->opens;
        }
    cells.lastConnected = kit::deskAgo(language(), h.lastConnected, t.t("neverConnected"));
    cells.serial = h.protocol == vault::HostProtocol::serial;
    cells.unencrypted = h.protocol == vault::HostProtocol::telnet;
    if (cells.unencrypted) cells.badges << t.t("unencrypted");
    if (cells.serial) cells.badges << t.t("serial");
    if (data.effectiveMosh(h).on) cells.badges << t.t("mosh");
    cells.groupTag = groupTag(h);
    cells.vaultChip = teams::vaultBadge(teams::TeamTexts(language()), data, h.vaultId);
    if (PageViews *views = pageViews().get()) cells.mark = views->connectionMark(_tabs, h);
    if (cells.mark) cells.markText = t.t(cells.mark == 1 ? "connected" : "reconnecting");
    cells.writable = data.canWriteIn(h.vaultId);
    return cells;
}

std::optional<QString> HostsPage::groupTag(const vault::Host &host) const
{
    if (!appdata::DevicePrefs::shared().serversInGroups || _view.searching() || _choice.groupBy != ItemGroupBy::group)
        return std::nullopt;
    if (host.groupId == _view.groupId) return std::nullopt;
    const auto group = _vault.data().group(host.groupId);
    if (!group) return std::nullopt;
    return groupName(*group, language());
}

// --- what is shown ---

void HostsPage::setQuery(const QString &query)
{
    if (_view.query == query) return;
    _view.query = query;
    if (_search->text() != query) _search->setText(query);
    rebuild();
}

void HostsPage::toggleTag(const QString &tag)
{
    if (_view.tagFilter.contains(tag, Qt::CaseInsensitive))
        _view.tagFilter.removeIf([&](const QString &t) { return t.compare(tag, Qt::CaseInsensitive) == 0; });
    else _view.tagFilter << tag;
    rebuild();
}

void HostsPage::clearTags()
{
    _view.tagFilter.clear();
    rebuild();
}

void HostsPage::enter(const std::optional<QString> &groupId)
{
    _view.groupId = groupId;
    _selectedId.reset();
    _localSelected = false;
    rebuild();
}

void HostsPage::setSort(vault::ItemSort sort)
{
    if (_choice.sort == sort) return;
    vault::ListChoices::set(kind(), std::nullopt, sort, std::nullopt);
    rebuild();
}

void HostsPage::message(const QString &text)
{
    _lastMessage = text;
    kit::showToast(this, text);
}

// --- selection and picks ---

QCoro::Task<void> HostsPage::select(QString id, bool isGroup, Qt::KeyboardModifiers mods)
{
    // Shift extends a range from the anchor; command or control, or a click while picking,
    // toggles the pick.
    if ((mods & Qt::ShiftModifier) && _anchorId && _shownIds.contains(*_anchorId) && _shownIds.contains(id)) {
        const int a = int(_shownIds.indexOf(*_anchorId)), b = int(_shownIds.indexOf(id));
        for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
            const QString &pick = _shownIds[i];
            QStringList &set = _vault.data().group(pick) ? _pickedGroups : _pickedHosts;
            if (!set.contains(pick)) set << pick;
        }
        rebuild();
        co_return;
    }
    if (!(mods & (Qt::ControlModifier | Qt::MetaModifier)) && !picking()) {
        _anchorId = id;
    } else {
        toggle(id, isGroup);
        co_return;
    }
    _list->setFocus();
    auto &data = _vault.data();
    const OpenItem item = isGroup ? OpenItem(data.group(id)) : OpenItem(data.host(id));
    const void *selected = std::visit([](const auto &p) -> const void * { return p.get(); }, item);
    if (selected) {
        std::optional<kit::FollowedEdit> current;
        if (_edit) {
            const void *stored = _edit->host() ? static_cast<const void *>(_edit->host().get())
                                               : static_cast<const void *>(_edit->group().get());
            current = kit::FollowedEdit{_edit->isNew(), stored};
        }
        const auto alive = _alive;
        std::function<QCoro::Task<bool>()> leave = [this] { return mayLeave(); };
        std::function<void()> open = [this, alive, item] {
            if (*alive) _edit = editorFor(item);
        };
        auto follow = kit::followSelection(selected, current, std::move(leave), std::move(open));
        const bool ok = co_await std::move(follow);
        if (!*alive || !ok) co_return;
    }
    _selectedId = id;
    _localSelected = false;
    rebuild();
}

void HostsPage::selectLocal()
{
    _list->setFocus();
    _localSelected = true;
    _selectedId.reset();
    rebuild();
}

void HostsPage::toggle(const QString &id, bool isGroup)
{
    QStringList &set = isGroup ? _pickedGroups : _pickedHosts;
    if (set.contains(id)) set.removeAll(id);
    else set << id;
    _anchorId = id;
    closeIfClean();
    rebuild();
}

void HostsPage::clearPicked()
{
    _pickedHosts.clear();
    _pickedGroups.clear();
    rebuild();
}

vault::ItemList<vault::Host> HostsPage::pickedList() const
{
    return hostsInside(_vault.data(), _pickedHosts, _pickedGroups);
}

// --- the inspector ---

bool HostsPage::editsItems() { return serverEditors().filled() && serverForm().filled(); }

std::unique_ptr<ServerEditor> HostsPage::hostEditor(HostPtr host, bool isNew) const
{
    if (!editsItems()) return nullptr;
    return serverEditors().get()->host(_vault.data(), std::move(host), isNew);
}

std::unique_ptr<ServerEditor> HostsPage::groupEditor(GroupPtr group) const
{
    if (!editsItems()) return nullptr;
    return serverEditors().get()->group(_vault.data(), std::move(group));
}

std::unique_ptr<ServerEditor> HostsPage::editorFor(const OpenItem &item) const
{
    auto &data = _vault.data();
    if (const auto *host = std::get_if<HostPtr>(&item); host && *host && data.canWriteIn((*host)->vaultId))
        return hostEditor(*host, false);
    if (const auto *group = std::get_if<GroupPtr>(&item); group && *group && data.canWriteIn((*group)->vaultId))
        return groupEditor(*group);
    return nullptr;
}

bool HostsPage::editing(const QString &itemId) const { return _edit && !_edit->isNew() && _edit->itemId() == itemId; }

QCoro::Task<void> HostsPage::editEntry(OpenItem item)
{
    const QString id = std::visit([](const auto &p) { return p ? p->id : QString(); }, item);
    if (id.isEmpty() || editing(id)) co_return;
    auto editor = editorFor(item);
    if (!editor) co_return;
    const auto alive = _alive;
    const bool ok = co_await mayLeave();
    if (!*alive || !ok) co_return;
    _edit = std::move(editor);
    _selectedId = id;
    rebuild();
}

QCoro::Task<bool> HostsPage::open(std::function<std::unique_ptr<ServerEditor>()> make)
{
    if (!editsItems()) co_return false;
    const auto alive = _alive;
    const bool ok = co_await mayLeave();
    if (!*alive || !ok) co_return false;
    _edit = make();
    rebuild();
    co_return true;
}

QCoro::Task<bool> HostsPage::mayLeave()
{
    if (!_edit) co_return true;
    ServerEditor *editor = _edit.get();
    editor->flushAutoSave();
    const QString name = editor->name(language());
    const auto alive = _alive;
    std::function<bool()> save = [this, alive, editor] {
        // The page may have gone, or moved to another editor, while the question was open.
        if (!*alive || _edit.get() != editor) return false;
        if (editor->save(_vault.data())) return true;
        rebuild();
        return false;
    };
    auto question = kit::mayLeaveEdit(this, editor->dirty(), name, std::move(save));
    const bool ok = co_await std::move(question);
    const bool same = *alive && _edit.get() == editor;
    co_return ok ? same : false;
}

QCoro::Task<void> HostsPage::closeEditor()
{
    const auto alive = _alive;
    const bool ok = co_await mayLeave();
    if (!*alive || !ok) co_return;
    _edit.reset();
    rebuild();
}

void HostsPage::closeForLock()
{
    if (closeIfClean()) rebuild();
}

bool HostsPage::closeIfClean()
{
    if (!_edit) return false;
    // What the auto-saver still holds is written before the form goes, so nothing typed is lost.
    _edit->flushAutoSave();
    if (_edit->dirty()) return false;
    _edit.reset();
    return true;
}

QWidget *HostsPage::inspector() const { return _form; }

void HostsPage::rebuildInspector()
{
    ServerForm *shown = serverForm().get();
    if (!_edit || !shown) {
        if (_with->shown()) _with->setInspector(nullptr, {});
        _form = nullptr;
        _formKey.clear();
        return;
    }
    const QString key = (_edit->isGroup() ? QStringLiteral("group-form-") : QStringLiteral("host-form-")) +
        _edit->itemId();
    if (key == _formKey && _form) return;
    QPointer<HostsPage> self(this);
    ServerEditor *editor = _edit.get();
    FormActions actions;
    actions.close = [self] {
        if (self) self->closeEditor();
    };
    actions.cancel = [self, editor] {
        if (self && self->_edit.get() == editor) {
            self->_edit.reset();
            self->rebuild();
        }
    };
    actions.removed = actions.cancel;
    if (editor->host()) {
        const auto host = editor->host();
        actions.audit = [self, host] {
            if (self) self->_servers.checkServer(host);
        };
    }
    QWidget *form = shown->inspector(_services, *editor, actions);
    if (!form) {
        _with->setInspector(nullptr, {});
        _form = nullptr;
        _formKey.clear();
        return;
    }
    _form = form;
    _formKey = key;
    _with->setInspector(form, key);
}

// --- keys ---

void HostsPage::openHost(const HostPtr &host) { _openers.openServer(host); }

void HostsPage::activateSelected()
{
    auto &data = _vault.data();
    if (!_selectedId && _localSelected) {
        _openers.openLocal();
        return;
    }
    if (const auto host = data.host(_selectedId)) {
        if (opensDirectly(*host)) openHost(host);
        return;
    }
    if (const auto group = data.group(_selectedId)) enter(group->id);
}

void HostsPage::editSelected()
{
    auto &data = _vault.data();
    if (const auto host = data.host(_selectedId)) editEntry(host);
    else if (const auto group = data.group(_selectedId)) editEntry(group);
}

void HostsPage::quickConnect(const QString &text)
{
    if (HostPtr host = _openers.quickConnectHost(text)) _openers.connect(host);
}

// --- menus ---

MenuFacts HostsPage::factsFor(const std::optional<QString> &vaultId) const
{
    auto &data = _vault.data();
    MenuFacts f;
    f.writable = data.canWriteIn(vaultId);
    f.sharedVaults = data.hasSharedVaults();
    f.linked = _vault.sync().linked();
    f.windows = lastTabWindow().filled();
    f.files = filesOfHost().filled();
    f.containers = containersOfHost().filled();
    f.runCommand = commandOnHosts().filled();
    f.activeSessions = activeSessionsOfHost().filled();
    f.share = hostTransfer().filled();
    f.send = hostSends().filled();
    f.workgroups = hostsTogether().filled();
    f.forms = editsItems();
    return f;
}

void HostsPage::localMenu(QPoint global)
{
    const PageTexts t(language());
    std::vector<MenuEntry> entries;
    MenuEntry open;
    open.text = t.t("open");
    open.word = QStringLiteral("open");
    open.shortcut = QStringLiteral("↩");
    entries.push_back(open);
    if (lastTabWindow().filled()) {
        MenuEntry window;
        window.text = t.t("openNewWindow");
        window.word = QStringLiteral("window");
        entries.push_back(window);
    }
    const auto alive = _alive;
    [](HostsPage *page, std::shared_ptr<bool> alive, QPoint at, std::vector<MenuEntry> entries) -> QCoro::Task<void> {
        const auto word = co_await showMenu(page, at, std::move(entries));
        if (!*alive || !word) co_return;
        app::SessionTabs &tabs = page->_tabs;
        page->_openers.openLocal();
        if (LastTabWindow *windows = lastTabWindow().get(); *word == QLatin1String("window") && windows)
            co_await windows->detach(tabs);
    }(this, alive, global, std::move(entries));
}

QCoro::Task<void> HostsPage::hostMenu(HostPtr host, QPoint global)
{
    const auto alive = _alive;
    const MenuFacts facts = factsFor(host->vaultId);
    const auto entries = hostMenuEntries(*host, facts, language());
    const auto word = co_await showMenu(this, global, entries);
    if (!*alive || !word) co_return;
    auto &data = _vault.data();
    const PageTexts t(language());
    QPointer<HostsPage> self(this);
    if (*word == QLatin1String("connect")) {
        openHost(host);
    } else if (FilesOfHost *files = filesOfHost().get(); *word == QLatin1String("files") && files) {
        files->show(_openers, host);
    } else if (auto *containers = containersOfHost().get(); *word == QLatin1String("containers") && containers) {
        co_await containers->show(this, _services, host);
    } else if (*word == QLatin1String("edit")) {
        if (!editing(host->id)) {
            const std::function<std::unique_ptr<ServerEditor>()> make = [self, host] {
                return self->hostEditor(host, false);
            };
            co_await open(make);
        }
    } else if (*word == QLatin1String("duplicate")) {
        const QString lang = language();
        auto copy = vault::HostCopy::duplicateHost(data, *host, [lang](const QString &label) {
            return label.isEmpty() ? QString() : PageTexts(lang).t("hostCopy", {{QStringLiteral("name"), label}});
        });
        rememberMade(copy->id);
        data.add(copy);
    } else if (*word == QLatin1String("move")) {
        co_await chooseGroup(host, global);
    } else if (CommandOnHosts *command = commandOnHosts().get(); *word == QLatin1String("run") && command) {
        command->run(this, _services, vault::ItemList<vault::Host>(1, host));
    } else if (ActiveSessionsOfHost *sessions = activeSessionsOfHost().get();
               *word == QLatin1String("sessions") && sessions) {
        co_await sessions->show(this, _openers, host);
    } else if (*word == QLatin1String("window")) {
        _openers.connect(host);
        if (LastTabWindow *windows = lastTabWindow().get()) co_await windows->detach(_tabs);
    } else if (HostTransfer *transfer = hostTransfer().get(); *word == QLatin1String("transfer") && transfer) {
        transfer->transfer(this, _services, QStringList(host->id), QStringList(), host->vaultId);
    } else if (HostSends *sends = hostSends().get(); *word == QLatin1String("send") && sends) {
        const QStringList ids = QStringList(host->id);
        co_await sends->sendCopy(this, _services, ids, QStringList());
    } else if (*word == QLatin1String("remove")) {
        const QString title = t.t("deleteServer");
        const QString text = textWithName(language(), "deleteServerText", host->title(language()));
        const bool yes = co_await kit::dialogs::confirmRemove(this, title, text);
        if (!*alive || !yes) co_return;
        const QString id = host->id;
        data.trash(host);
        if (editing(id)) _edit.reset();
        rebuild();
    }
}

QCoro::Task<void> HostsPage::groupMenu(GroupPtr group, QPoint global)
{
    const auto alive = _alive;
    auto &data = _vault.data();
    const auto reachable = hostsInside(data, QStringList(), QStringList(group->id));
    MenuFacts facts = factsFor(group->vaultId);
    CloudAccounts *cloud = cloudAccounts().get();
    facts.cloud = group->cloud.has_value() && cloud;
    if (facts.cloud) facts.cloudName = cloud->providerName(group->cloud->provider);
    const auto entries = groupMenuEntries(*group, reachable, facts, language());
    const auto word = co_await showMenu(this, global, entries);
    if (!*alive || !word) co_return;
    const PageTexts t(language());
    QPointer<HostsPage> self(this);
    if (*word == QLatin1String("enter")) {
        enter(group->id);
    } else if (*word == QLatin1String("connect")) {
        co_await openMany(reachable);
    } else if (HostsTogether *together = hostsTogether().get(); *word == QLatin1String("open") && together) {
        co_await together->asWorkgroup(_services, reachable);
    } else if (CommandOnHosts *command = commandOnHosts().get(); *word == QLatin1String("run") && command) {
        vault::ItemList<vault::Host> ssh;
        for (const auto &h : reachable)
            if (h->protocol == vault::HostProtocol::ssh) ssh.push_back(h);
        command->run(this, _services, ssh);
    } else if (*word == QLatin1String("add")) {
        auto host = std::make_shared<vault::Host>();
        host->groupId = group->id;
        host->vaultId = group->vaultId;
        const std::function<std::unique_ptr<ServerEditor>()> make = [self, host] {
            return self->hostEditor(host, true);
        };
        co_await open(make);
    } else if (*word == QLatin1String("edit")) {
        if (!editing(group->id)) {
            const std::function<std::unique_ptr<ServerEditor>()> make = [self, group] {
                return self->groupEditor(group);
            };
            co_await open(make);
        }
    } else if (*word == QLatin1String("cloud-refresh") && cloud) {
        co_await cloud->refreshGroup(this, _services, group);
        if (*alive) rebuild();
    } else if (*word == QLatin1String("cloud-settings") && cloud) {
        co_await cloud->settings(this, _services, group);
        if (*alive) rebuild();
    } else if (HostTransfer *transfer = hostTransfer().get(); *word == QLatin1String("transfer") && transfer) {
        transfer->transfer(this, _services, QStringList(), QStringList(group->id), group->vaultId);
    } else if (HostSends *sends = hostSends().get(); *word == QLatin1String("send") && sends) {
        const QStringList ids = QStringList(group->id);
        co_await sends->sendCopy(this, _services, QStringList(), ids);
    } else if (*word == QLatin1String("remove")) {
        const QString title = t.t("deleteGroup");
        const QString text = textWithName(language(), "deleteGroupText", groupName(*group, language()));
        const bool yes = co_await kit::dialogs::confirmRemove(this, title, text);
        if (!*alive || !yes) co_return;
        const QString id = group->id;
        data.trash(group);
        if (editing(id)) _edit.reset();
        rebuild();
    }
}

// --- moves ---

QCoro::Task<void> HostsPage::chooseGroup(HostPtr host, QPoint global)
{
    const auto alive = _alive;
    auto &data = _vault.data();
    const PageTexts t(language());
    vault::ItemList<vault::HostGroup> targets;
    for (const auto &g : vault::HostMoves::moveTargets(data, host->vaultId))
        if (g->id != host->groupId) targets.push_back(g);
    targets = sortedTargets(std::move(targets), language());
    std::vector<MenuEntry> entries;
    MenuEntry fresh;
    fresh.text = t.t("newGroup");
    fresh.word = QStringLiteral("+");
    entries.push_back(fresh);
    if (host->groupId && data.group(host->groupId)) {
        MenuEntry none;
        none.text = t.t("noGroup");
        none.word = QStringLiteral("-");
        entries.push_back(none);
    }
    if (!targets.empty()) entries.push_back(MenuEntry::line());
    for (const auto &g : targets) {
        MenuEntry e;
        e.text = groupName(*g, language());
        e.word = g->id;
        entries.push_back(e);
    }
    const auto word = co_await showMenu(this, global, std::move(entries));
    if (!*alive || !word) co_return;
    std::optional<QString> target;
    QString where = t.t("none");
    if (*word == QLatin1String("+")) {
        const auto newGroupText = t.t("newGroup");
        const auto name = co_await kit::dialogs::askName(this, newGroupText, QString());
        if (!*alive || !name || name->trimmed().isEmpty()) co_return;
        auto group = std::make_shared<vault::HostGroup>();
        group->label = name->trimmed();
        group->vaultId = host->vaultId;
        rememberMade(group->id);
        data.add(group);
        target = group->id;
        where = group->label;
    } else if (*word != QLatin1String("-")) {
        const auto group = data.group(*word);
        if (!group) co_return;
        target = group->id;
        where = groupName(*group, language());
    }
    vault::HostMoves::moveToGroup(data, QStringList(host->id), target);
    data.changed();
    message(l10n::PT(language()).movedTo(QStringLiteral("1"), where));
}

bool HostsPage::accepts(const vault::Host &host, const vault::HostGroup *group) const
{
    return acceptsDrop(_vault.data(), host, group);
}

void HostsPage::dropOn(const vault::Host &host, const std::optional<QString> &groupId)
{
    if (host.groupId == groupId) return;
    auto &data = _vault.data();
    const QString hostId = host.id;
    const auto group = data.group(groupId);
    const QString where = group ? groupName(*group, language()) : PageTexts(language()).t("none");
    vault::HostMoves::moveToGroup(data, {hostId}, groupId);
    data.changed();
    message(l10n::PT(language()).movedTo(QStringLiteral("1"), where));
}

QCoro::Task<void> HostsPage::moveMenu(QPoint global)
{
    const auto alive = _alive;
    auto &data = _vault.data();
    const PageTexts t(language());
    std::optional<QString> vaultId;
    bool found = false;
    for (const QString &id : _pickedHosts)
        if (auto h = data.host(id)) {
            vaultId = h->vaultId;
            found = h->vaultId.has_value();
            break;
        }
    if (!found)
        for (const QString &id : _pickedGroups)
            if (auto g = data.group(id)) {
                vaultId = g->vaultId;
                break;
            }
    if (!data.canWriteIn(vaultId)) co_return;
    const auto targets = sortedTargets(vault::HostMoves::moveTargets(data, vaultId, _pickedGroups), language());
    std::vector<MenuEntry> entries;
    MenuEntry none;
    none.text = t.t("none");
    none.word = QStringLiteral("-");
    entries.push_back(none);
    if (!targets.empty()) entries.push_back(MenuEntry::line());
    for (const auto &g : targets) {
        MenuEntry e;
        e.text = groupName(*g, language());
        e.word = g->id;
        entries.push_back(e);
    }
    const auto word = co_await showMenu(this, global, std::move(entries));
    if (!*alive || !word) co_return;
    std::optional<QString> target;
    QString where = t.t("none");
    if (*word != QLatin1String("-")) {
        const auto group = data.group(*word);
        if (!group) co_return;
        target = group->id;
        where = groupName(*group, language());
    }
    const int n = vault::HostMoves::moveToGroup(data, _pickedHosts, target, _pickedGroups);
    _pickedHosts.clear();
    _pickedGroups.clear();
    rebuild();
    message(l10n::PT(language()).movedTo(QString::number(n), where));
}

QWidget *HostsPage::makePath()
{
    auto &data = _vault.data();
    const PageTexts t(language());
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("group-path"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(4);
    QPointer<HostsPage> self(this);
    const auto shown = data.group(_view.groupId);
    auto *back = new Strip;
    back->setObjectName(QStringLiteral("group-path-back"));
    back->setFixedSize(24, 24);
    back->setToolTip(t.t("back"));
    const std::optional<QString> parent = shown ? shown->parentId : std::nullopt;
    back->onClick = [self, parent] {
        if (self) self->enter(parent);
    };
    back->paint = [](QPainter &p, const QRectF &box, bool hovered) {
        if (hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(T::hover());
            p.drawRoundedRect(box, 6, 6);
        }
        kit::AnyIcon::paint(p, kit::icons::chevronLeft, box.adjusted(3, 3, -3, -3), T::textMuted());
    };
    row->addWidget(back);
    auto *scroll = new PathScroll;
    scroll->setObjectName(QStringLiteral("group-path-steps"));
    auto *steps = new QWidget;
    auto *stepRow = new QHBoxLayout(steps);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->setSpacing(4);
    scroll->setWidget(steps);
    // The scroll area fills what it holds; the path shows the page's own background.
    steps->setAutoFillBackground(false);
    row->addWidget(scroll, 1);
    const auto chain = pathTo(data, _view.groupId);
    const auto addStep = [&](const QString &text, const std::optional<QString> &groupId, bool current,
                             const QString &key) {
        auto *step = new PathStep;
        step->setObjectName(key);
        const QFont font = T::font(12.5, current ? 600 : 500);
        step->setFixedSize(int(QFontMetricsF(font).horizontalAdvance(text)) + 16, 26);
        if (!current) {
            step->onClick = [self, groupId] {
                if (self) self->enter(groupId);
            };
            step->accepts = [self, groupId](const QStringList &ids) {
                if (!self) return false;
                auto &d = self->_vault.data();
                const auto group = d.group(groupId);
                if (groupId && !group) return false;
                for (const QString &id : ids) {
                    const auto host = d.host(id);
                    if (!host || !self->accepts(*host, group.get())) return false;
                }
                return true;
            };
            step->drop = [self, groupId](const QStringList &ids) {
                if (!self) return;
                for (const QString &id : ids)
                    if (const auto host = self->_vault.data().host(id)) self->dropOn(*host, groupId);
            };
        } else {
            step->setCursor(Qt::ArrowCursor);
        }
        step->paint = [step, text, font, current](QPainter &p, const QRectF &box, bool hovered) {
            if (step->dragOver || (hovered && !current)) {
                p.setPen(Qt::NoPen);
                p.setBrush(step->dragOver ? T::amberWash() : T::hover());
                p.drawRoundedRect(box, 6, 6);
            }
            p.setFont(font);
            p.setPen(current ? T::text() : T::amber());
            p.drawText(box, Qt::AlignCenter, text);
        };
        stepRow->addWidget(step);
    };
    addStep(t.t("allServers"), std::nullopt, chain.empty(), QStringLiteral("path-top"));
    for (size_t i = 0; i < chain.size(); ++i) {
        auto *chevron = new kit::AnyIcon(kit::icons::chevronRight, 14, &T::textFaint);
        stepRow->addWidget(chevron);
        addStep(groupName(*chain[i], language()), chain[i]->id, i + 1 == chain.size(),
                QStringLiteral("path-") + chain[i]->id);
    }
    stepRow->addStretch(1);
    return bar;
}

// --- bulk openings ---

QCoro::Task<void> HostsPage::openPicked(bool windows)
{
    const auto list = pickedList();
    clearPicked();
    if (list.empty()) co_return;
    const auto alive = _alive;
    if (int(list.size()) > manySessions) {
        const PageTexts t(language());
        const QString title = textWithName(language(), "manyTitle", QString::number(list.size()), "n");
        const QString text = t.t("manyText"), accept = t.t("manyOpen");
        const bool yes = co_await kit::dialogs::askYesNo(this, title, text, accept);
        if (!*alive || !yes) co_return;
    }
    HostsTogether *together = hostsTogether().get();
    if (!together) co_return;
    if (windows) co_await together->inWindows(_services, list);
    else co_await together->asWorkgroup(_services, list);
}

QCoro::Task<void> HostsPage::openMany(vault::ItemList<vault::Host> list)
{
    if (list.empty()) co_return;
    if (int(list.size()) > manySessions) {
        const auto alive = _alive;
        const PageTexts t(language());
        const QString title = textWithName(language(), "manyTitle", QString::number(list.size()), "n");
        const QString text = t.t("manyText"), accept = t.t("manyOpen");
        const bool yes = co_await kit::dialogs::askYesNo(this, title, text, accept);
        if (!*alive || !yes) co_return;
    }
    // A few at a time, with the event loop turning in between, so that the window keeps
    // answering while many sessions start.
    const app::Guarded<app::OpenVault> vault(_vault);
    app::Openers &openers = _openers;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0 && i % openBatch == 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!vault || vault->ending()) co_return;
        }
        openers.connect(list[i]);
    }
}

// --- adding and blank entries ---

void HostsPage::newHost(const QString &address)
{
    if (!editsItems()) return;
    auto &data = _vault.data();
    auto host = std::make_shared<vault::Host>();
    host->address = address;
    const auto group = data.group(_view.groupId);
    QPointer<HostsPage> self(this);
    if (group && data.canWriteIn(group->vaultId)) {
        host->groupId = group->id;
        host->vaultId = group->vaultId;
    } else if (PageViews *views = pageViews().get()) {
        // Outside a writable group the user picks the vault when more than one may take it.
        [](QPointer<HostsPage> page, PageViews *views, std::shared_ptr<vault::Host> made) -> QCoro::Task<void> {
            const QString title = PageTexts(page->language()).t("newServer");
            auto asking = views->newServerVault(page, page->_vault, title);
            const auto destination = co_await std::move(asking);
            if (!page || !destination) co_return;
            made->vaultId = *destination;
            page->open([page, made] { return page->hostEditor(made, true); });
        }(self, views, host);
        return;
    } else {
        host->vaultId = data.newItemVaultId();
    }
    open([self, host] { return self->hostEditor(host, true); });
}

void HostsPage::discardOwnBlanks()
{
    if (_madeIds.isEmpty()) return;
    auto &data = _vault.data();
    for (auto it = _madeIds.begin(); it != _madeIds.end();) {
        const QString id = *it;
        if (editing(id)) {
            ++it;
            continue;
        }
        if (const auto host = data.host(id)) {
            if (data.isBlankHost(*host)) {
                const auto loginId = host->ssh.identityId;
                data.remove(host);
                if (const auto login = data.identity(loginId); login && !login->isVisible) data.remove(login);
                it = _madeIds.erase(it);
                continue;
            }
        } else if (const auto group = data.group(id)) {
            const bool referenced = std::any_of(data.hosts.begin(), data.hosts.end(),
                                                [&](const auto &h) { return h->groupId == id; }) ||
                std::any_of(data.groups.begin(), data.groups.end(), [&](const auto &g) { return g->parentId == id; });
            if (group->label.isEmpty() && !group->ssh.port && !data.identity(group->ssh.identityId) && !referenced) {
                data.remove(group);
                it = _madeIds.erase(it);
                continue;
            }
        } else {
            it = _madeIds.erase(it);
            continue;
        }
        ++it;
    }
}

bool HostsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w == _listSide || _listSide->isAncestorOf(w)) discardOwnBlanks();
    }
    return false;
}

} // namespace hosts
