#include "app/hosts/TilesJoin.h"

#include "app/hosts/ConnectionMarks.h"
#include "app/hosts/HostTiles.h"
#include "app/hosts/HostsPage.h"
#include "app/hosts/ImportHosts.h"
#include "app/hosts/ListOptions.h"
#include "app/hosts/ServerAuditView.h"
#include "app/hosts/TilesTexts.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Dialogs.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ServerWatch.h"
#include "app/sessions/SessionTabs.h"
#include "data/DevicePrefs.h"
#include "data/QuickTarget.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"

#include <QGuiApplication>
#include <QPointer>

namespace hosts {

namespace {

std::optional<ImportSource> sourceOf(const QString &kind)
{
    if (kind == QLatin1String("ssh")) return ImportSource::sshConfig;
    if (kind == QLatin1String("csv")) return ImportSource::csv;
    if (kind == QLatin1String("putty")) return ImportSource::putty;
    return std::nullopt;
}

TilesContent contentOf(HostsPage *page)
{
    TilesContent content;
    content.groupId = page->view().groupId;
    content.groups = page->arranged().groups;
    content.sections = page->arranged().sections;
    content.choice = page->choice();
    content.filtering = page->view().searching();
    content.quickTarget = appdata::parseQuickTarget(page->view().query).has_value();
    content.showsLocal = page->showsLocalEntry();
    content.counts = page->groupCounts();
    return content;
}

TilesSelection selectionOf(HostsPage *page)
{
    TilesSelection selection;
    selection.selectedId = page->selectedId();
    selection.localSelected = page->localSelected();
    selection.pickedHosts = QSet<QString>(page->pickedHosts().begin(), page->pickedHosts().end());
    selection.pickedGroups = QSet<QString>(page->pickedGroups().begin(), page->pickedGroups().end());
    if (const ServerEditor *editor = page->editor(); editor && !editor->isNew()) selection.editingId = editor->itemId();
    return selection;
}

// The tiles view of the page, or the one it shows brought to the page's arrangement.
QWidget *tilesOf(HostsPage *page, QWidget *shown)
{
    if (auto *view = qobject_cast<HostTilesView *>(shown)) {
        view->setContent(contentOf(page), selectionOf(page));
        return view;
    }
    QPointer<HostsPage> p(page);
    TilesActions a;
    a.select = [p](const QString &id, bool group) {
        if (p) p->select(id, group, QGuiApplication::keyboardModifiers());
    };
    a.editEntry = [p](const QString &id, bool group) {
        if (!p) return;
        auto &data = p->services().get<app::OpenVault>().data();
        if (group) {
            if (auto g = data.group(id)) p->editEntry(g);
        } else if (auto h = data.host(id)) {
            p->editEntry(h);
        }
    };
    a.enter = [p](const QString &id) {
        if (p) p->enter(id);
    };
    a.hostMenu = [p](const std::shared_ptr<vault::Host> &host, QPoint at) {
        if (p) p->hostMenu(host, at);
    };
    a.groupMenu = [p](const std::shared_ptr<vault::HostGroup> &group, QPoint at) {
        if (p) p->groupMenu(group, at);
    };
    a.selectLocal = [p] {
        if (p) p->selectLocal();
    };
    a.localMenu = [p](QPoint at) {
        if (p) p->localMenu(at);
    };
    a.clearSelection = [p] {
        if (!p) return;
        p->clearPicked();
        p->select(QString(), false);
        if (p->editor() && !p->editor()->dirty()) p->closeEditor();
    };
    a.newHost = [p](const QString &) {
        if (p) p->newHost();
    };
    a.pathBar = [p]() -> QWidget * { return p ? p->makePath() : nullptr; };
    a.groupTag = [p](const vault::Host &host) -> std::optional<QString> {
        return p ? p->groupTag(host) : std::nullopt;
    };
    a.accepts = [p](const vault::Host &host, const vault::HostGroup &group) { return p && p->accepts(host, &group); };
    a.dropOn = [p](const std::shared_ptr<vault::Host> &host, const std::shared_ptr<vault::HostGroup> &group) {
        if (p) p->dropOn(*host, group->id);
    };
    return new HostTilesView(page->services(), contentOf(page), selectionOf(page), std::move(a));
}

// A new group in the shown group when its vault may be written: named in a dialog and added at
// once while no group form edits new groups.
QCoro::Task<void> newGroup(QPointer<HostsPage> page)
{
    if (!page) co_return;
    app::OpenVault &openVault = page->services();
    const TilesTexts t(openVault.language());
    const std::optional<QString> shown = page->view().groupId;
    const auto newGroupText = t.t(QStringLiteral("newGroup"));
    const auto destination = co_await destinationFor(page, openVault, shown, newGroupText);
    if (!destination || !page) co_return;
    auto &data = openVault.data();
    const auto current = data.group(shown);
    auto group = std::make_shared<vault::HostGroup>();
    group->vaultId = *destination;
    if (current && data.canWriteIn(current->vaultId) && current->vaultId == *destination) group->parentId = current->id;
    if (ServerEditors *editors = serverEditors().get(); editors && serverForm().filled()) {
        const std::function<std::unique_ptr<ServerEditor>()> make = [editors, &data, group] {
            return editors->group(data, group);
        };
        co_await page->open(make);
        co_return;
    }
    const auto newGroupText2 = t.t(QStringLiteral("newGroup"));
    const auto name = co_await kit::dialogs::askName(page, newGroupText2, QString());
    if (!page || !name || name->trimmed().isEmpty()) co_return;
    group->label = name->trimmed();
    data.add(group);
}

// The page's views and cells from this library.
class TilesViews final : public PageViews {
public:
    QWidget *tiles(HostsPage &page, QWidget *shown) override { return tilesOf(&page, shown); }
    QWidget *listOptionsMenu(app::OpenVault &openVault, const std::vector<int> &groupings) override
    {
        std::vector<vault::ItemGroupBy> offered;
        for (int grouping : groupings) offered.push_back(vault::ItemGroupBy(grouping));
        return new ListOptionsMenu(vault::ListKind::servers(), offered, openVault.language(),
                                   appdata::DevicePrefs::shared());
    }
    void addMenu(HostsPage &shown, QWidget *arrow) override
    {
        QPointer<HostsPage> page(&shown);
        AddMenuHooks hooks;
        hooks.newGroup = [page] { newGroup(page); };
        hooks.import = [page](ImportSource source) {
            if (page) importHosts(page, page->services(), source, page->view().groupId);
        };
        // Cloud accounts are offered once their area gives the page a way to connect them.
        if (cloudAccounts().filled())
            hooks.connectCloud = [page](const CloudProvider &provider) {
                if (CloudAccounts *cloud = cloudAccounts().get(); page && cloud) cloud->connect(*page, provider.id);
            };
        openAddMenu(arrow, shown.language(), std::move(hooks));
    }
    void import(HostsPage &page, const QString &kind) override
    {
        if (const auto source = sourceOf(kind)) importHosts(&page, page.services(), *source, page.view().groupId);
    }
    QCoro::Task<std::optional<std::optional<QString>>> newServerVault(QWidget *context, app::OpenVault &openVault,
                                                                      QString title) override
    {
        auto asking = destinationFor(context, openVault, std::nullopt, title);
        const auto destination = co_await std::move(asking);
        co_return destination;
    }
    std::optional<SecurityCell> securityText(app::ServerWatch &servers, const vault::Host &host) override
    {
        const AuditCell cell = auditCellOf(servers, host.id);
        switch (cell.tone) {
        case AuditCell::Tone::danger:
            return SecurityCell{cell.text, kit::T::danger(), cell.opens};
        case AuditCell::Tone::warning:
            return SecurityCell{cell.text, kit::T::warning(), cell.opens};
        case AuditCell::Tone::good:
            return SecurityCell{cell.text, kit::T::good(), cell.opens};
        case AuditCell::Tone::plain:
            break;
        }
        return SecurityCell{cell.text, kit::T::textMuted(), cell.opens};
    }
    void showAudit(QWidget *context, app::ServerWatch &servers, std::shared_ptr<vault::Host> host) override
    {
        hosts::showAudit(context, servers, std::move(host));
    }
    int connectionMark(app::SessionTabs &tabs, const vault::Host &host) override
    {
        return int(hostLinkOf(tabs, host.id));
    }
};

} // namespace

void joinTilesToPage() { pageViews().provide<TilesViews>(); }

} // namespace hosts
