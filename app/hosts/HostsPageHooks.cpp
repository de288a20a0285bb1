#include "app/hosts/HostsPageHooks.h"

#include "app/hosts/HostArrange.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/VaultPart.h"
#include "data/vault/AppData.h"

#include <QTimer>

namespace hosts {

const QStringList &cloudProviderIds()
{
    static const QStringList ids{QStringLiteral("digitalocean"), QStringLiteral("hetzner"), QStringLiteral("linode"),
                                 QStringLiteral("vultr"),        QStringLiteral("aws"),     QStringLiteral("azure"),
                                 QStringLiteral("google"),       QStringLiteral("scaleway")};
    return ids;
}

PageLink::PageLink(app::SessionTabs &tabs) : QObject(&tabs.lifetime()), _tabs(tabs)
{
    setObjectName(QStringLiteral("hosts-page-link"));
}

PageLink &PageLink::of(app::SessionTabs &tabs)
{
    return app::vaultPart<PageLink>(tabs.lifetime(), [&tabs] { return new PageLink(tabs); });
}

void PageLink::openItem(OpenItem item)
{
    _request = std::move(item);
    _tabs.showVault(app::VaultSection::hosts);
    Q_EMIT requested();
}

void PageLink::onServersPage(std::function<void(const HostsPageActions &)> callback)
{
    _tabs.showVault(app::VaultSection::hosts);
    QPointer<PageLink> self(this);
    QTimer::singleShot(0, this, [self, callback = std::move(callback)] {
        if (self && self->actions) callback(*self->actions);
    });
}

ServerEditor::ServerEditor(std::shared_ptr<vault::Host> host, bool isNew) : _host(std::move(host)), _isNew(isNew) { }

ServerEditor::ServerEditor(std::shared_ptr<vault::HostGroup> group) : _group(std::move(group)) { }

QString ServerEditor::itemId() const { return _host ? _host->id : _group ? _group->id : QString(); }

std::optional<QString> ServerEditor::vaultId() const
{
    return _host ? _host->vaultId : _group ? _group->vaultId : std::nullopt;
}

QString ServerEditor::name(const QString &language) const
{
    return _host ? _host->title(language) : _group ? groupName(*_group, language) : QString();
}

namespace {
kit::ExtensionPoint<ContainersOfHost> containersOfHostPoint("hosts::containersOfHost");
kit::ExtensionPoint<FilesOfHost> filesOfHostPoint("hosts::filesOfHost");
kit::ExtensionPoint<ActiveSessionsOfHost> activeSessionsOfHostPoint("hosts::activeSessionsOfHost");
kit::ExtensionPoint<CommandOnHosts> commandOnHostsPoint("hosts::commandOnHosts");
kit::ExtensionPoint<HostTransfer> hostTransferPoint("hosts::hostTransfer");
kit::ExtensionPoint<HostSends> hostSendsPoint("hosts::hostSends");
kit::ExtensionPoint<HostsTogether> hostsTogetherPoint("hosts::hostsTogether");
kit::ExtensionPoint<SyncConflictsNotice> syncConflictsNoticePoint("hosts::syncConflictsNotice");
kit::ExtensionPoint<TeamWaitingBanner> teamWaitingBannerPoint("hosts::teamWaitingBanner");
kit::ExtensionPoint<LastTabWindow> lastTabWindowPoint("hosts::lastTabWindow");
kit::ExtensionPoint<ServerEditors> serverEditorsPoint("hosts::serverEditors");
kit::ExtensionPoint<ServerForm> serverFormPoint("hosts::serverForm");
kit::ExtensionPoint<PageViews> pageViewsPoint("hosts::pageViews");
kit::ExtensionPoint<CloudAccounts> cloudAccountsPoint("hosts::cloudAccounts");
} // namespace

kit::ExtensionPoint<ContainersOfHost> &containersOfHost() { return containersOfHostPoint; }
kit::ExtensionPoint<FilesOfHost> &filesOfHost() { return filesOfHostPoint; }
kit::ExtensionPoint<ActiveSessionsOfHost> &activeSessionsOfHost() { return activeSessionsOfHostPoint; }
kit::ExtensionPoint<CommandOnHosts> &commandOnHosts() { return commandOnHostsPoint; }
kit::ExtensionPoint<HostTransfer> &hostTransfer() { return hostTransferPoint; }
kit::ExtensionPoint<HostSends> &hostSends() { return hostSendsPoint; }
kit::ExtensionPoint<HostsTogether> &hostsTogether() { return hostsTogetherPoint; }
kit::ExtensionPoint<SyncConflictsNotice> &syncConflictsNotice() { return syncConflictsNoticePoint; }
kit::ExtensionPoint<TeamWaitingBanner> &teamWaitingBanner() { return teamWaitingBannerPoint; }
kit::ExtensionPoint<LastTabWindow> &lastTabWindow() { return lastTabWindowPoint; }
kit::ExtensionPoint<ServerEditors> &serverEditors() { return serverEditorsPoint; }
kit::ExtensionPoint<ServerForm> &serverForm() { return serverFormPoint; }
kit::ExtensionPoint<PageViews> &pageViews() { return pageViewsPoint; }
kit::ExtensionPoint<CloudAccounts> &cloudAccounts() { return cloudAccountsPoint; }

} // namespace hosts
