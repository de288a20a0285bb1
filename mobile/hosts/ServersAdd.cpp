// Adding servers and groups from the phone servers page, importing them, the cloud entries of
// cloud-linked groups and the list options.

#include "app/sessions/OpenVault.h"
#include "data/DevicePrefs.h"
#include "data/vault/Tags.h"
#include "mobile/hosts/CloudProviders.h"
#include "mobile/hosts/PhoneImport.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"

namespace mobile::hosts {

namespace {

constexpr char32_t kDocument = 0xe873, kTable = 0xe265, kPlain = 0xe24d, kCloud = 0xe2bd;
constexpr char32_t kGrid = 0xe9b0; // grid_view: a 2 by 2 grid
constexpr char32_t kList = 0xe241; // format_list_bulleted

SheetAction addEntry(const QString &label, const QString &value, const QString &key,
                     std::optional<kit::AnyIcon::Source> icon, std::optional<QString> section = std::nullopt)
{
    SheetAction a;
    a.label = label;
    a.value = value;
    a.key = key;
    a.icon = std::move(icon);
    a.section = std::move(section);
    return a;
}

constexpr std::pair<vault::ItemSort, const char *> sorts[] = {
    {vault::ItemSort::nameAsc, "sortNameAsc"},         {vault::ItemSort::nameDesc, "sortNameDesc"},
    {vault::ItemSort::lastConnected, "sortLast"},      {vault::ItemSort::dateAdded, "sortAdded"},
    {vault::ItemSort::environment, "sortEnvironment"}, {vault::ItemSort::address, "sortAddress"}};

std::vector<std::pair<vault::ItemGroupBy, const char *>> groupingsOf(const vault::AppData &data)
{
    std::vector<std::pair<vault::ItemGroupBy, const char *>> out;
    out.emplace_back(vault::ItemGroupBy::group, "groupGroup");
    out.emplace_back(vault::ItemGroupBy::none, "groupNone");
    out.emplace_back(vault::ItemGroupBy::environment, "groupEnvironment");
    if (!vault::Tags::allTags(data).isEmpty()) out.emplace_back(vault::ItemGroupBy::tag, "groupTag");
    return out;
}

} // namespace

std::shared_ptr<vault::HostGroup> ServersPage::targetGroup() const
{
    const auto group = _vault.data().group(_groupId);
    return group && _vault.data().canWriteIn(group->vaultId) ? group : nullptr;
}

QCoro::Task<void> ServersPage::add()
{
    QPointer<ServersPage> self(this);
    std::vector<SheetAction> entries;
    entries.push_back(
        addEntry(_texts.t("newServer"), QStringLiteral("server"), QStringLiteral("add-server"), kit::QvGlyph::server));
    entries.push_back(
        addEntry(_texts.t("newGroup"), QStringLiteral("group"), QStringLiteral("add-group"), kit::QvGlyph::group));
    entries.push_back(addEntry(_texts.t("sshConfigFile"), QStringLiteral("ssh-config"),
                               QStringLiteral("add-import-ssh"), kit::AnyIcon::Source(kDocument), _texts.t("import")));
    entries.push_back(addEntry(_texts.t("csvFile"), QStringLiteral("csv"), QStringLiteral("add-import-csv"),
                               kit::AnyIcon::Source(kTable)));
    entries.push_back(addEntry(_texts.t("puttySessions"), QStringLiteral("putty"), QStringLiteral("add-import-putty"),
                               kit::AnyIcon::Source(kPlain)));
    entries.push_back(addEntry(_texts.t("fromTheCloud"), QStringLiteral("cloud"), QStringLiteral("add-import-cloud"),
                               kit::AnyIcon::Source(kCloud)));
    QVariant chosen = co_await PhoneDialogs::chooseAction(this, entries);
    if (!self || !stillShown() || !chosen.isValid()) co_return;
    QString value = chosen.toString();
    if (value == QLatin1String("cloud")) {
        std::vector<SheetAction> providers;
        for (const auto &[id, name] : cloudProviders())
            providers.push_back(addEntry(name, QStringLiteral("cloud-") + id, QStringLiteral("add-import-") + id, {}));
        const auto fromTheCloudText = _texts.t("fromTheCloud");
        chosen = co_await PhoneDialogs::chooseAction(this, providers, fromTheCloudText);
        if (!self || !stillShown() || !chosen.isValid()) co_return;
        value = chosen.toString();
    }
    const auto target = targetGroup();
    const std::optional<QString> targetId = target ? std::optional<QString>(target->id) : std::nullopt;
    auto &hooks = ServersHooks::instance();
    if (value == QLatin1String("ssh-config") || value == QLatin1String("csv") || value == QLatin1String("putty")) {
        const auto csv = value == QLatin1String("csv");
        const auto putty = value == QLatin1String("putty");
        co_await importServersPhone(this, _vault, csv, putty);
    } else if (value.startsWith(QLatin1String("cloud-"))) {
        const QString provider = value.mid(6);
        if (cloudProviderName(provider).isEmpty()) co_return;
        std::optional<QString> vaultId;
        if (target) {
            vaultId = target->vaultId;
        } else {
            const QString title = _texts.t("importFrom", {{QStringLiteral("provider"), cloudProviderName(provider)}});
            const auto choice = co_await pickVaultPhone(this, _vault, title);
            if (!self || !choice) co_return;
            vaultId = choice->vaultId;
        }
        if (!self || !stillShown()) co_return;
        if (hooks.connectCloud) co_await hooks.connectCloud(this, _services, provider, targetId, vaultId);
        else showUnavailable(this, cloudProviderName(provider), _texts.language());
    } else if (value == QLatin1String("server")) {
        if (hooks.showServerForm) hooks.showServerForm(this, _services, nullptr, targetId);
        else showUnavailable(this, _texts.t("newServer"), _texts.language());
    } else if (value == QLatin1String("group")) {
        if (target) {
            co_await newGroupIn(target);
            co_return;
        }
        const auto newGroupText = _texts.t("newGroup");
        const auto choice = co_await pickVaultPhone(this, _vault, newGroupText);
        if (!self || !stillShown() || !choice) co_return;
        if (hooks.showGroupForm) hooks.showGroupForm(this, _services, nullptr, choice->vaultId);
        else showUnavailable(this, _texts.t("newGroup"), _texts.language());
    }
}

QCoro::Task<void> ServersPage::newGroupIn(std::shared_ptr<vault::HostGroup> group)
{
    QPointer<ServersPage> self(this);
    const auto newGroupText = _texts.t("newGroup");
    const auto nameText = _texts.t("name");
    const QString initial;
    const auto createText = _texts.t("create");
    const auto name = co_await PhoneDialogs::askText(this, newGroupText, nameText, initial, createText);
    if (!self || !stillShown() || !name || name->trimmed().isEmpty()) co_return;
    auto made = std::make_shared<vault::HostGroup>();
    made->vaultId = group->vaultId;
    made->label = name->trimmed();
    made->parentId = group->id;
    _vault.data().groups.push_back(made);
    _vault.data().changed();
    Haptic::success();
}

QCoro::Task<void> ServersPage::cloudChoice(std::shared_ptr<vault::HostGroup> group, QString value)
{
    auto &hooks = ServersHooks::instance();
    const QString provider = group->cloud ? cloudProviderName(group->cloud->provider) : QString();
    if (value == QLatin1String("cloud-refresh")) {
        if (hooks.refreshCloudGroup) co_await hooks.refreshCloudGroup(this, _services, group);
        else showUnavailable(this, _texts.t("refresh"), _texts.language());
    } else if (value == QLatin1String("cloud-settings")) {
        const QString title = _texts.t("providerSettings", {{QStringLiteral("provider"), provider}});
        if (hooks.editCloudAccount) co_await hooks.editCloudAccount(this, _services, group);
        else showUnavailable(this, title, _texts.language());
    }
}

QCoro::Task<void> ServersPage::listOptions()
{
    QPointer<ServersPage> self(this);
    const vault::ListKind &kind = vault::ListKind::servers();
    const vault::ListChoice choice = vault::ListChoices::of(kind);
    std::vector<SheetAction> entries;
    const auto checked = [](SheetAction a, bool on) {
        a.checked = on;
        return a;
    };
    entries.push_back(checked(addEntry(_texts.t("viewTiles"), QStringLiteral("view:tiles"),
                                       QStringLiteral("list-view-tiles"), kGrid, _texts.t("view")),
                              choice.view == vault::ItemView::tiles));
    entries.push_back(
        checked(addEntry(_texts.t("viewList"), QStringLiteral("view:list"), QStringLiteral("list-view-list"), kList),
                choice.view == vault::ItemView::list));
    bool first = true;
    for (const auto &[sort, label] : sorts) {
        const QString name = vault::ListChoices::nameOf(sort);
        entries.push_back(
            checked(addEntry(_texts.t(label), QStringLiteral("sort:") + name, QStringLiteral("list-sort-") + name, {},
                             first ? std::optional<QString>(_texts.t("sortBy")) : std::nullopt),
                    choice.sort == sort));
        first = false;
    }
    const auto groupings = groupingsOf(_vault.data());
    first = true;
    for (const auto &[groupBy, label] : groupings) {
        const QString name = vault::ListChoices::nameOf(groupBy);
        entries.push_back(
            checked(addEntry(_texts.t(label), QStringLiteral("group:") + name, QStringLiteral("list-group-") + name, {},
                             first ? std::optional<QString>(_texts.t("groupBy")) : std::nullopt),
                    choice.groupBy == groupBy));
        first = false;
    }
    if (choice.groupBy == vault::ItemGroupBy::group)
        entries.push_back(
            checked(addEntry(_texts.t("serversInGroups"), QStringLiteral("show:serversInGroups"),
                             QStringLiteral("list-servers-in-groups"), kit::QvGlyph::group, _texts.t("show")),
                    appdata::DevicePrefs::shared().serversInGroups));
    const auto viewAndSortText = _texts.t("viewAndSort");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, entries, viewAndSortText);
    if (!self || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("show:serversInGroups"))
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.serversInGroups = !p.serversInGroups; });
    const QString name = value.section(QLatin1Char(':'), 1);
    if (value.startsWith(QLatin1String("view:")))
        vault::ListChoices::set(kind, name == QLatin1String("list") ? vault::ItemView::list : vault::ItemView::tiles,
                                std::nullopt, std::nullopt);
    for (const auto &[sort, label] : sorts)
        if (value == QStringLiteral("sort:") + vault::ListChoices::nameOf(sort))
            vault::ListChoices::set(kind, std::nullopt, sort, std::nullopt);
    for (const auto &[groupBy, label] : groupings)
        if (value == QStringLiteral("group:") + vault::ListChoices::nameOf(groupBy))
            vault::ListChoices::set(kind, std::nullopt, std::nullopt, groupBy);
}

} // namespace mobile::hosts
