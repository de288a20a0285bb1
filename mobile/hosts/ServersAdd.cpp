// Adding servers and groups from the phone servers page, importing them, the cloud entries of
// cloud-linked groups and the list options.

#include "app/sessions/OpenVault.h"
#include "data/DevicePrefs.h"
#include "data/vault/Tags.h"
#include "mobile/hosts/CloudProviders.h"
#include "mobile/hosts/PhoneImport.h"
#include "mobile/hosts/PhoneList.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"

namespace mobile::hosts {

namespace {

constexpr char32_t kDocument = 0xe873, kTable = 0xe265, kPlain = 0xe24d, kCloud = 0xe2bd;

SheetAction addEntry(const QString &label, const QString &value, const QString &key,
                     std::optional<kit::AnyIcon::Source> icon, std::optional<QString> section = std::nullopt)
{
    SheetAction a = sheetRow(label, value, key, std::move(icon));
    a.section = std::move(section);
    return a;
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
    // A new server, and a new group outside a group, are made in the forms; a group inside one
    // is named here.
    const bool forms = hostForms().filled();
    if (forms)
        entries.push_back(addEntry(_texts.t("newServer"), QStringLiteral("server"), QStringLiteral("add-server"),
                                   kit::QvGlyph::server));
    if (forms || targetGroup())
        entries.push_back(
            addEntry(_texts.t("newGroup"), QStringLiteral("group"), QStringLiteral("add-group"), kit::QvGlyph::group));
    entries.push_back(addEntry(_texts.t("sshConfigFile"), QStringLiteral("ssh-config"),
                               QStringLiteral("add-import-ssh"), kit::AnyIcon::Source(kDocument), _texts.t("import")));
    entries.push_back(addEntry(_texts.t("csvFile"), QStringLiteral("csv"), QStringLiteral("add-import-csv"),
                               kit::AnyIcon::Source(kTable)));
    entries.push_back(addEntry(_texts.t("puttySessions"), QStringLiteral("putty"), QStringLiteral("add-import-putty"),
                               kit::AnyIcon::Source(kPlain)));
    if (cloudAccounts().filled())
        entries.push_back(addEntry(_texts.t("fromTheCloud"), QStringLiteral("cloud"),
                                   QStringLiteral("add-import-cloud"), kit::AnyIcon::Source(kCloud)));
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
        if (auto *cloud = cloudAccounts().get()) co_await cloud->connect(this, _services, provider, targetId, vaultId);
    } else if (value == QLatin1String("server")) {
        if (auto *forms = hostForms().get()) forms->showServer(this, _services, nullptr, targetId);
    } else if (value == QLatin1String("group")) {
        if (target) {
            co_await newGroupIn(target);
            co_return;
        }
        const auto newGroupText = _texts.t("newGroup");
        const auto choice = co_await pickVaultPhone(this, _vault, newGroupText);
        if (!self || !stillShown() || !choice) co_return;
        if (auto *forms = hostForms().get()) forms->showGroup(this, _services, nullptr, choice->vaultId);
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
    _vault.data().add(made);
    Haptic::success();
}

QCoro::Task<void> ServersPage::cloudChoice(std::shared_ptr<vault::HostGroup> group, QString value)
{
    auto *cloud = cloudAccounts().get();
    if (!cloud) co_return;
    if (value == QLatin1String("cloud-refresh")) co_await cloud->refreshGroup(this, _services, group);
    else if (value == QLatin1String("cloud-settings")) co_await cloud->editAccount(this, _services, group);
}

QCoro::Task<void> ServersPage::listOptions()
{
    QPointer<ServersPage> self(this);
    const vault::ListKind &kind = vault::ListKind::servers();
    std::vector<SheetAction> extras;
    if (vault::ListChoices::of(kind).groupBy == vault::ItemGroupBy::group) {
        SheetAction show = addEntry(_texts.t("serversInGroups"), QStringLiteral("show:serversInGroups"),
                                    QStringLiteral("list-servers-in-groups"), kit::QvGlyph::group, _texts.t("show"));
        show.checked = appdata::DevicePrefs::shared().serversInGroups;
        extras.push_back(std::move(show));
    }
    std::vector<vault::ItemGroupBy> groupings{vault::ItemGroupBy::group, vault::ItemGroupBy::none,
                                              vault::ItemGroupBy::environment};
    if (!vault::Tags::allTags(_vault.data()).isEmpty()) groupings.push_back(vault::ItemGroupBy::tag);
    ListOptionTexts texts = ListOptionTexts::of(_texts.language());
    const QVariant chosen = co_await chooseListOptions(this, kind, std::move(texts), std::move(extras),
                                                       std::move(groupings));
    if (!self) co_return;
    if (chosen.toString() == QLatin1String("show:serversInGroups"))
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.serversInGroups = !p.serversInGroups; });
}

} // namespace mobile::hosts
