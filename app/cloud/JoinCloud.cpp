#include "app/cloud/JoinCloud.h"

#include "app/cloud/views/CloudSheet.h"
#include "app/hosts/HostsPage.h"
#include "app/hosts/HostsPageHooks.h"
#include "app/hosts/ImportHosts.h"
#include "app/hosts/TilesTexts.h"
#include "app/sessions/OpenVault.h"
#include "mobile/cloud/PhoneCloudSheet.h"

#include <QPointer>

namespace cloud {

namespace {

// The vault the account goes to (asked when there are shared vaults), then the dialog.
QCoro::Task<void> connectFromPage(QPointer<hosts::HostsPage> page, QString providerId)
{
    const CloudProvider *provider = cloudProvider(providerId);
    if (!page || !provider) co_return;
    app::OpenVault &openVault = page->services();
    const std::optional<QString> shown = page->view().groupId;
    const hosts::TilesTexts t(openVault.language());
    const QString title = t.t(QStringLiteral("importFrom"), {{QStringLiteral("name"), provider->name}});
    const auto destination = co_await hosts::destinationFor(page, openVault, shown, title);
    if (!destination || !page) co_return;
    // The open group is a parent only while it may be written.
    const auto group = openVault.data().group(shown);
    const std::optional<QString> parent = group && openVault.data().canWriteIn(group->vaultId)
        ? std::optional<QString>(group->id)
        : std::nullopt;
    co_await connectCloudAccount(page, openVault, providerId, parent, *destination);
}

// The hosts page's cloud accounts.
class PageCloudAccounts final : public hosts::CloudAccounts {
public:
    void connect(hosts::HostsPage &page, const QString &providerId) override
    {
        connectFromPage(QPointer<hosts::HostsPage>(&page), providerId);
    }
    QCoro::Task<void> refreshGroup(QWidget *context, hosts::PageServices services,
                                   std::shared_ptr<vault::HostGroup> group) override
    {
        app::OpenVault &openVault = services.get<app::OpenVault>();
        co_await cloud::refreshCloudGroup(context, openVault, group);
    }
    QCoro::Task<void> settings(QWidget *context, hosts::PageServices services,
                               std::shared_ptr<vault::HostGroup> group) override
    {
        app::OpenVault &openVault = services.get<app::OpenVault>();
        co_await editCloudAccount(context, openVault, group);
    }
    QString providerName(const QString &id) override
    {
        const CloudProvider *provider = cloudProvider(id);
        return provider ? provider->name : QString();
    }
    void refreshStale(app::OpenVault &openVault) override { refreshCloudAccounts(openVault); }
};

} // namespace

void joinCloud()
{
    hosts::cloudAccounts().provide<PageCloudAccounts>();
    mobile::cloud::joinPhoneCloud();
}

} // namespace cloud
