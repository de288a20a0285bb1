// The host, group and group page menus of the phone servers page.

#include "app/sessions/OpenVault.h"
#include "data/vault/SyncService.h"
#include "data/vault/VaultTransfer.h"
#include "mobile/hosts/CloudProviders.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/sessions/PhoneOpeners.h"

namespace mobile::hosts {

namespace {

using Groups = std::vector<std::pair<QString, std::vector<SheetAction>>>;

// Material Icons code points of the menus' entries.
constexpr char32_t kCode = 0xe86f, kBox = 0xe1a1, kPencil = 0xe3c9, kCopy = 0xe14d, kMore = 0xe5d3, kPlay = 0xe037,
                   kLayers = 0xe53b, kPeople = 0xe7fb, kSend = 0xe163, kBolt = 0xea0b, kColumns = 0xe8ec,
                   kRefresh = 0xe5d5, kCloudSettings = 0xe2bd, kCheckCircle = 0xe86c;

} // namespace

std::vector<SheetAction> cloudActions(const vault::AppData &data, const vault::HostGroup &group,
                                      const ServersTexts &texts)
{
    if (!group.cloud || !data.canWriteIn(group.vaultId) || !cloudAccounts().filled()) return {};
    return {
        sheetRow(texts.t("refresh"), QStringLiteral("cloud-refresh"), QStringLiteral("group-cloud-refresh-") + group.id,
                 kRefresh),
        sheetRow(texts.t("providerSettings", {{QStringLiteral("provider"), cloudProviderName(group.cloud->provider)}}),
                 QStringLiteral("cloud-settings"), QStringLiteral("group-cloud-settings-") + group.id, kCloudSettings)};
}

QCoro::Task<void> ServersPage::deleteHost(std::shared_ptr<vault::Host> host)
{
    QPointer<ServersPage> self(this);
    const QString title = host->title(_texts.language());
    const QString message = _texts.t("deleteServerText", {{QStringLiteral("name"), title}});
    const auto deleteServerText = _texts.t("deleteServer");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, deleteServerText, message);
    if (!self || !yes) co_return;
    if (_vault.data().host(host->id)) _vault.data().trash<vault::Host>(host);
}

QCoro::Task<void> ServersPage::hostMenu(std::shared_ptr<vault::Host> host)
{
    QPointer<ServersPage> self(this);
    vault::AppData &data = _vault.data();
    const bool writable = data.canWriteIn(host->vaultId);
    const bool ssh = host->protocol == vault::HostProtocol::ssh;
    const bool sshWithAddress = ssh && !host->address.isEmpty();
    const bool linked = _vault.sync().linked();

    Groups more{{QString(), {}}, {QString(), {}}};
    if (sshWithAddress) {
        more[0].second.push_back(
            sheetRow(_texts.t("runCommand"), QStringLiteral("run"), QStringLiteral("host-menu-run"), kPlay));
        more[0].second.push_back(sheetRow(_texts.t("activeSessions"), QStringLiteral("sessions"),
                                          QStringLiteral("host-menu-sessions"), kLayers));
    }
    if (writable && data.hasSharedVaults())
        more[1].second.push_back(sheetRow(_texts.t("shareWithTeam"), QStringLiteral("transfer"),
                                          QStringLiteral("host-menu-transfer"), kPeople));
    if (linked)
        more[1].second.push_back(
            sheetRow(_texts.t("sendCopy"), QStringLiteral("send"), QStringLiteral("host-menu-send"), kSend));
    const std::vector<SheetAction> moreSheet = groupedSheet(more);

    Groups main{{QString(), {}}, {QString(), {}}, {QString(), {}}, {QString(), {}}};
    main[0].second.push_back(
        sheetRow(_texts.t("connect"), QStringLiteral("connect"), QStringLiteral("host-menu-connect"), kCode));
    if (ssh)
        main[0].second.push_back(sheetRow(_texts.t("files"), QStringLiteral("files"), QStringLiteral("host-menu-files"),
                                          kit::QvGlyph::files));
    if (sshWithAddress)
        main[0].second.push_back(sheetRow(_texts.t("containers"), QStringLiteral("containers"),
                                          QStringLiteral("host-menu-containers"), kBox));
    if (writable) {
        main[1].second.push_back(
            sheetRow(_texts.t("edit"), QStringLiteral("edit"), QStringLiteral("host-menu-edit"), kPencil));
        main[1].second.push_back(
            sheetRow(_texts.t("duplicate"), QStringLiteral("duplicate"), QStringLiteral("host-menu-duplicate"), kCopy));
        main[1].second.push_back(sheetRow(_texts.t("moveToGroup"), QStringLiteral("move"),
                                          QStringLiteral("host-menu-move"), kit::QvGlyph::group));
        main[3].second.push_back(sheetRow(_texts.t("delete"), QStringLiteral("delete"),
                                          QStringLiteral("host-menu-delete"), kit::QvGlyph::trash, true));
    }
    if (!moreSheet.empty())
        main[2].second.push_back(
            sheetRow(_texts.t("more"), QStringLiteral("more"), QStringLiteral("host-menu-more"), kMore));

    const QString title = host->title(_texts.language());
    const auto sheet = groupedSheet(main);
    QVariant chosen = co_await PhoneDialogs::chooseAction(this, sheet, title);
    if (!self || !stillShown()) co_return;
    if (chosen.toString() == QLatin1String("more")) {
        chosen = co_await PhoneDialogs::chooseAction(this, moreSheet, title);
        if (!self || !stillShown()) co_return;
    }
    const QString value = chosen.toString();
    if (value == QLatin1String("connect")) {
        connectHost(host);
    } else if (value == QLatin1String("files")) {
        if (auto *files = hostFiles().get()) files->open(this, _services, host, _texts.t("servers"));
    } else if (value == QLatin1String("containers")) {
        if (auto *containers = containersOfServer().get()) containers->open(this, _services, host, _texts.t("servers"));
    } else if (value == QLatin1String("run")) {
        vault::ItemList<vault::Host> one;
        one.push_back(host);
        if (auto *command = commandOnHosts().get()) co_await command->run(this, _services, one);
    } else if (value == QLatin1String("sessions")) {
        app::SessionTabs *tabs = &_tabs;
        const std::function<void(app::TerminalTab *)> openTerminal = [self, tabs](app::TerminalTab *tab) {
            if (!self || !tab) return;
            if (auto *terminal = terminalOpening().get()) terminal->open(self, *tabs, tab);
        };
        co_await showActiveSessionsSheet(this, _services, host, openTerminal);
    } else if (value == QLatin1String("edit")) {
        if (auto *forms = hostForms().get()) forms->showServer(this, _services, host, std::nullopt);
    } else if (value == QLatin1String("duplicate")) {
        duplicate(host);
    } else if (value == QLatin1String("move")) {
        co_await chooseGroup(host);
    } else if (value == QLatin1String("transfer")) {
        if (auto *transfer = vaultTransfer().get())
            transfer->transfer(this, _vault, {.hostIds = {host->id}}, host->vaultId);
    } else if (value == QLatin1String("send")) {
        const QStringList ids{host->id};
        if (auto *copies = copiesToPeople().get()) co_await copies->send(this, _services, ids, QStringList());
    } else if (value == QLatin1String("delete")) {
        co_await deleteHost(host);
    }
}

QCoro::Task<void> ServersPage::groupMenu(std::shared_ptr<vault::HostGroup> group)
{
    QPointer<ServersPage> self(this);
    vault::AppData &data = _vault.data();
    const auto hosts = ServersLayout::hostsUnder(data, *group);
    vault::ItemList<vault::Host> sshHosts;
    for (const auto &h : hosts)
        if (h->protocol == vault::HostProtocol::ssh) sshHosts.push_back(h);
    const bool writable = data.canWriteIn(group->vaultId);
    const QString id = group->id;
    const int n = int(hosts.size());

    Groups more{{QString(), {}}, {QString(), {}}, {QString(), {}}};
    if (n >= 1)
        more[0].second.push_back(sheetRow(_texts.t("openAsWorkgroup"), QStringLiteral("workgroup"),
                                          QStringLiteral("group-workgroup-") + id, kColumns));
    if (!sshHosts.empty())
        more[0].second.push_back(
            sheetRow(_texts.t("runOnAll"), QStringLiteral("run"), QStringLiteral("group-run-") + id, kPlay));
    more[1].second = cloudActions(data, *group, _texts);
    if (writable && data.hasSharedVaults())
        more[2].second.push_back(sheetRow(_texts.t("shareWithTeam"), QStringLiteral("transfer"),
                                          QStringLiteral("group-transfer-") + id, kPeople));
    if (_vault.sync().linked())
        more[2].second.push_back(
            sheetRow(_texts.t("sendCopy"), QStringLiteral("send"), QStringLiteral("group-send-") + id, kSend));
    const std::vector<SheetAction> moreSheet = groupedSheet(more);

    Groups main{{QString(), {}}, {QString(), {}}, {QString(), {}}, {QString(), {}}};
    main[0].second.push_back(sheetRow(_texts.t("openGroup"), QStringLiteral("open"), QStringLiteral("group-open-") + id,
                                      kit::QvGlyph::group));
    if (n >= 1)
        main[0].second.push_back(sheetRow(_texts.t("connectToAll"), QStringLiteral("connect"),
                                          QStringLiteral("group-connect-") + id, kBolt));
    if (writable) {
        main[1].second.push_back(sheetRow(_texts.t("newServerInGroup"), QStringLiteral("add"),
                                          QStringLiteral("group-add-") + id, kit::QvGlyph::add));
        main[1].second.push_back(
            sheetRow(_texts.t("editGroup"), QStringLiteral("edit"), QStringLiteral("group-edit-form-") + id, kPencil));
        main[3].second.push_back(sheetRow(_texts.t("delete"), QStringLiteral("delete"),
                                          QStringLiteral("group-delete-") + id, kit::QvGlyph::trash, true));
    }
    if (!moreSheet.empty())
        main[2].second.push_back(
            sheetRow(_texts.t("more"), QStringLiteral("more"), QStringLiteral("group-more-") + id, kMore));

    const QString name = ServersLayout::groupName(*group, _texts);
    const QString message = n >= 1 ? _texts.count("connectCount", n) : QString();
    const auto sheet = groupedSheet(main);
    QVariant chosen = co_await PhoneDialogs::chooseAction(this, sheet, name, message);
    if (!self || !stillShown()) co_return;
    if (chosen.toString() == QLatin1String("more")) {
        chosen = co_await PhoneDialogs::chooseAction(this, moreSheet, name);
        if (!self || !stillShown()) co_return;
    }
    const QString value = chosen.toString();
    if (value.startsWith(QLatin1String("cloud-"))) {
        co_await cloudChoice(group, value);
    } else if (value == QLatin1String("open")) {
        enter(id);
    } else if (value == QLatin1String("connect")) {
        co_await connectMany(hosts);
    } else if (value == QLatin1String("workgroup")) {
        auto *workgroup = hostsAsWorkgroup().get();
        if (!workgroup) co_return;
        app::TerminalTab *tab = co_await workgroup->open(_services, hosts);
        if (!self || !stillShown() || !tab) co_return;
        Haptic::light();
        if (auto *terminal = terminalOpening().get()) terminal->open(this, _tabs, tab);
    } else if (value == QLatin1String("run")) {
        if (auto *command = commandOnHosts().get()) co_await command->run(this, _services, sshHosts);
    } else if (value == QLatin1String("add")) {
        if (auto *forms = hostForms().get()) forms->showServer(this, _services, nullptr, id);
    } else if (value == QLatin1String("edit")) {
        if (auto *forms = hostForms().get()) forms->showGroup(this, _services, group, std::nullopt);
    } else if (value == QLatin1String("transfer")) {
        if (auto *transfer = vaultTransfer().get())
            transfer->transfer(this, _vault, {.groupIds = {id}}, group->vaultId);
    } else if (value == QLatin1String("send")) {
        const QStringList ids{id};
        if (auto *copies = copiesToPeople().get()) co_await copies->send(this, _services, QStringList(), ids);
    } else if (value == QLatin1String("delete")) {
        const QString text = _texts.t("deleteGroupText", {{QStringLiteral("name"), name}});
        const auto deleteGroupText = _texts.t("deleteGroup");
        const bool yes = co_await PhoneDialogs::confirmRemove(this, deleteGroupText, text);
        if (!self || !yes) co_return;
        if (_vault.data().group(id)) _vault.data().trash<vault::HostGroup>(group);
    }
}

QCoro::Task<void> ServersPage::groupPageMenu(std::shared_ptr<vault::HostGroup> group)
{
    QPointer<ServersPage> self(this);
    vault::AppData &data = _vault.data();
    std::vector<SheetAction> entries;
    if (data.shownHosts().size() >= 2)
        entries.push_back(
            sheetRow(_texts.t("select"), QStringLiteral("select"), QStringLiteral("group-menu-select"), kCheckCircle));
    if (data.canWriteIn(group->vaultId))
        entries.push_back(
            sheetRow(_texts.t("editGroup"), QStringLiteral("edit"), QStringLiteral("group-menu-edit"), kPencil));
    for (SheetAction &a : cloudActions(data, *group, _texts)) entries.push_back(std::move(a));
    const QString groupName = ServersLayout::groupName(*group, _texts);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, entries, groupName);
    if (!self || !stillShown()) co_return;
    const QString value = chosen.toString();
    if (value.startsWith(QLatin1String("cloud-"))) {
        co_await cloudChoice(group, value);
    } else if (value == QLatin1String("select")) {
        startSelecting();
    } else if (value == QLatin1String("edit")) {
        if (auto *forms = hostForms().get()) forms->showGroup(this, _services, group, std::nullopt);
    }
}

} // namespace mobile::hosts
