#include "app/teams/WorkgroupsPage.h"

#include "app/hosts/ListOptions.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTable.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/LockState.h"
#include "app/teams/WorkgroupActions.h"
#include "app/teams/service/WorkgroupService.h"
#include "app/workspace/DesktopMenu.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/teams/WorkgroupLines.h"
#include "data/teams/WorkgroupTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/ListChoices.h"
#include "data/vault/VaultView.h"
#include "data/vault/Workgroup.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace teams {

namespace {

// The key that adds to a selection with a click: Cmd on macOS, Ctrl elsewhere.
QString selectionModifier()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Cmd");
#else
    return QStringLiteral("Ctrl");
#endif
}

using kit::T;

// Labels come from the vault, which other devices and senders write.
QString shownLabel(const vault::Workgroup &workgroup) { return core::shownFromServer(workgroup.label); }

// A cell that takes its column's whole width.
} // namespace

WorkgroupsPage::WorkgroupsPage(WorkgroupService &service, QWidget *parent) : QWidget(parent), _service(&service)
{
    setObjectName(QStringLiteral("workgroups-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _listHolder = new QWidget;
    auto *holder = new QVBoxLayout(_listHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_listHolder, 1);
    QPointer<WorkgroupsPage> self(this);
    _keys = new kit::DeskEditShortcut(
        this,
        [self] {
            if (self && self->_selected) self->open(self->_selected);
        },
        {}, [self] { return !self || !self->_service || self->_service->lock().locked(); });
    connect(&service.data(), &vault::AppData::updated, this, &WorkgroupsPage::rebuild);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &WorkgroupsPage::rebuild);
    connect(&service, &WorkgroupService::changed, this, &WorkgroupsPage::rebuild);
    rebuild();
}

WorkgroupsPage::~WorkgroupsPage() = default;

void WorkgroupsPage::select(std::shared_ptr<vault::Workgroup> workgroup)
{
    _selected = std::move(workgroup);
    rebuild();
}

void WorkgroupsPage::setQuery(const QString &query)
{
    _query = query;
    rebuild();
}

void WorkgroupsPage::open(std::shared_ptr<vault::Workgroup> workgroup)
{
    if (!_service || !workgroup) return;
    select(workgroup);
    openWorkgroupAsking(this, *_service, workgroup);
}

void WorkgroupsPage::rebuildBar(bool any)
{
    if (_bar && _barFor == any) return;
    const WorkgroupTexts t(_service->language());
    QPointer<WorkgroupsPage> self(this);
    std::vector<QWidget *> trailing;
    _search = nullptr;
    if (any) {
        _search = new kit::DeskSearchField([self](const QString &text) {
            if (self) self->setQuery(text);
        });
        _search->setObjectName(QStringLiteral("workgroups-search"));
        _search->field()->setText(_query);
        trailing.push_back(_search);
        auto *gap = new QWidget;
        gap->setFixedWidth(8);
        trailing.push_back(gap);
        auto *options = new hosts::ListOptionsMenu(vault::ListKind::workgroups(), std::nullopt, _service->language(),
                                                   appdata::DevicePrefs::shared());
        options->setObjectName(QStringLiteral("workgroups-options"));
        trailing.push_back(options);
    }
    auto *bar = new kit::SectionBar(t.t("title"), trailing);
    bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (_bar) {
        column->removeWidget(_bar);
        _bar->hide();
        _bar->deleteLater();
    }
    column->insertWidget(0, bar);
    _bar = bar;
    _barFor = any;
}

void WorkgroupsPage::rebuild()
{
    if (!_service) return;
    const auto &all = _service->data().workgroups;
    if (_selected && std::find(all.begin(), all.end(), _selected) == all.end()) _selected = nullptr;
    rebuildBar(!all.empty());
    const WorkgroupTexts t(_service->language());
    const vault::AppData &data = _service->data();
    if (data.workgroups.empty()) {
        _selected = nullptr;
        auto *empty = new kit::EmptyState(kit::AnyIcon::Source(kit::QvGlyph::group), t.t("emptyTitle"),
                                          t.t("emptyText", {{QStringLiteral("modifier"), selectionModifier()}}));
        empty->setObjectName(QStringLiteral("workgroups-empty"));
        kit::deskHold(_listHolder, empty);
        _list = nullptr;
        return;
    }
    const QHash<QString, QString> titles = hostTitles(data);
    std::vector<std::shared_ptr<vault::Workgroup>> matching;
    for (const auto &workgroup : data.workgroups)
        if (kit::deskMatches(_query, searchFields(*workgroup, titles))) matching.push_back(workgroup);
    if (_selected && std::find(matching.begin(), matching.end(), _selected) == matching.end()) _selected = nullptr;

    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::workgroups());
    const auto view = choice.tiles() ? kit::DeskSections::View::tiles : kit::DeskSections::View::list;
    if (!_list || _list->view() != view) {
        QPointer<WorkgroupsPage> self(this);
        kit::DeskSections::Options options;
        options.view = view;
        options.headerRow = [t] {
            return kit::deskHeaderRow({{4, t.t("name")}, {2, t.t("servers")}, {2, t.t("windows")}, {2, std::nullopt}});
        };
        options.make = kit::deskMake(self, view, &WorkgroupsPage::rowOf, &WorkgroupsPage::tileOf);
        options.onEmptyTap = [self] {
            if (self) self->select(nullptr);
        };
        _list = new kit::DeskSections(options);
        _list->setObjectName(QStringLiteral("workgroups-list"));
        kit::deskHold(_listHolder, _list);
    }
    vault::ItemFacts<std::shared_ptr<vault::Workgroup>> facts;
    facts.name = [](const std::shared_ptr<vault::Workgroup> &w) { return w->label; };
    const auto arranged = vault::VaultView::arrange(matching, facts, choice.sort, vault::ItemGroupBy::none);
    _list->setSections(kit::deskParts(
        arranged, [&t](const std::optional<QString> &) { return t.t("title"); },
        [&](const std::shared_ptr<vault::Workgroup> &workgroup) {
            return kit::DeskLook<std::shared_ptr<vault::Workgroup>>{
                workgroup,
                {workgroup->label, shownLabel(*workgroup), serversLine(data.checkWorkgroup(*workgroup), t),
                 windowsLine(*workgroup, t), QString::number(workgroup->windows.size())},
                {_selected == workgroup}};
        }));
}

QWidget *WorkgroupsPage::tileOf(const std::shared_ptr<vault::Workgroup> &workgroup)
{
    const WorkgroupTexts t(_service->language());
    QPointer<WorkgroupsPage> self(this);
    const QString label = shownLabel(*workgroup);
    kit::DeskTile::Options o;
    o.icon = new kit::DeskTileIcon(kit::QvGlyph::group);
    o.title = label;
    o.subtitle = serversLine(_service->data().checkWorkgroup(*workgroup), t);
    auto *openAction = new kit::DeskFooterAction(t.t("open"), [self, workgroup] {
        if (self) self->open(workgroup);
    });
    openAction->setObjectName(QStringLiteral("workgroup-open-") + workgroup->label);
    // The action stands beside the footer line rather than in it: the line is too low for its
    // focus box.
    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(6);
    footerRow->addWidget(new kit::DeskTileFooter(nullptr, windowsLine(*workgroup, t), std::nullopt, nullptr), 1,
                         Qt::AlignVCenter);
    footerRow->addWidget(openAction, 0, Qt::AlignVCenter);
    footer->setFixedHeight(openAction->sizeHint().height());
    o.footer = footer;
    o.selected = _selected == workgroup;
    o.onTap = [self, workgroup] {
        if (self) self->select(workgroup);
    };
    o.onDoubleTap = [self, workgroup] {
        if (self) self->open(workgroup);
    };
    o.onSecondaryTap = [self, workgroup](QPoint global) {
        if (self) self->itemMenu(workgroup, global);
    };
    auto *tile = new kit::DeskTile(o);
    tile->setObjectName(QStringLiteral("workgroup-") + workgroup->label);
    return tile;
}

QWidget *WorkgroupsPage::rowOf(const std::shared_ptr<vault::Workgroup> &workgroup)
{
    const WorkgroupTexts t(_service->language());
    QPointer<WorkgroupsPage> self(this);
    QWidget *name = kit::deskNameCell(kit::QvGlyph::group,
                                      new kit::CellText(shownLabel(*workgroup), kit::CellText::strong));
    auto *servers = new kit::CellText(serversLine(_service->data().checkWorkgroup(*workgroup), t),
                                      kit::CellText::muted);
    auto *windows = new kit::CellText(QString::number(workgroup->windows.size()), kit::CellText::muted);
    auto *button = new QWidget;
    auto *buttonRow = new QHBoxLayout(button);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    auto *openButton = new kit::FlatButton(t.t("open"), [self, workgroup] {
        if (self) self->open(workgroup);
    });
    openButton->setObjectName(QStringLiteral("workgroup-open-") + workgroup->label);
    buttonRow->addWidget(openButton);
    kit::DenseRow::Options options;
    options.selected = _selected == workgroup;
    options.onTap = [self, workgroup] {
        if (self) self->select(workgroup);
    };
    options.onDoubleTap = [self, workgroup] {
        if (self) self->open(workgroup);
    };
    options.onContextMenu = [self, workgroup](QPoint global) {
        if (self) self->itemMenu(workgroup, global);
    };
    auto *row = new kit::DenseRow({{4, name}, {2, servers}, {2, windows}, {2, button}}, options);
    row->setObjectName(QStringLiteral("workgroup-") + workgroup->label);
    return row;
}

void WorkgroupsPage::itemMenu(const std::shared_ptr<vault::Workgroup> &workgroup, QPoint global)
{
    select(workgroup);
    const WorkgroupTexts t(_service->language());
    QPointer<WorkgroupsPage> self(this);
    // Each entry acts once the menu has gone, so that its questions are not opened under it.
    auto later = [self](std::function<void(WorkgroupsPage &)> act) {
        return [self, act] {
            QMetaObject::invokeMethod(
                self,
                [self, act] {
                    if (self) act(*self);
                },
                Qt::QueuedConnection);
        };
    };
    workspace::DeskMenuItem open{t.t("open"), later([workgroup](WorkgroupsPage &p) { p.open(workgroup); })};
    open.key = QStringLiteral("workgroup-menu-open");
    workspace::DeskMenuItem rename{t.t("rename"), later([workgroup](WorkgroupsPage &p) { p.rename(workgroup); })};
    rename.key = QStringLiteral("workgroup-menu-rename");
    workspace::DeskMenuItem remove{t.t("delete"), later([workgroup](WorkgroupsPage &p) { p.remove(workgroup); })};
    remove.key = QStringLiteral("workgroup-menu-remove");
    remove.danger = true;
    workspace::showDeskMenu(this, global,
                            {open, workspace::DeskMenuDivider{}, rename, workspace::DeskMenuDivider{}, remove});
}

QCoro::Task<void> WorkgroupsPage::rename(std::shared_ptr<vault::Workgroup> workgroup)
{
    if (!_service || !workgroup) co_return;
    QPointer<WorkgroupsPage> self(this);
    const QString title = WorkgroupTexts(_service->language()).t("rename");
    const QString current = workgroup->label;
    const std::optional<QString> name = co_await kit::dialogs::askName(this, title, current);
    if (!self || !_service || !name) co_return;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty() || trimmed == workgroup->label) co_return;
    workgroup->label = trimmed;
    if (WorkgroupService::Open open = _service->openOf(*workgroup)) open->setLabel(trimmed);
    _service->data().changed(workgroup->id);
}

QCoro::Task<void> WorkgroupsPage::remove(std::shared_ptr<vault::Workgroup> workgroup)
{
    if (!_service || !workgroup) co_return;
    QPointer<WorkgroupsPage> self(this);
    const WorkgroupTexts t(_service->language());
    const QString title = t.t("removeTitle");
    const QString text = t.t("removeText", {{QStringLiteral("label"), shownLabel(*workgroup)}});
    const bool yes = co_await kit::dialogs::confirmRemove(this, title, text);
    if (!yes || !self || !_service) co_return;
    _service->data().trash(workgroup);
}

} // namespace teams
