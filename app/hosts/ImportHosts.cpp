#include "app/hosts/ImportHosts.h"

#include "app/hosts/TilesTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/AppController.h"
#include "core_api/CoreErrors.h"
#include "core_api/modules/Tools.h"
#include "data/ServerText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/PortRule.h"
#include "data/vault/VaultRef.h"
#include "l10n/Labels.h"
#include "l10n/gen/Texts.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace hosts {

using kit::T;

namespace {

constexpr qint64 csvLimit = 4'194'304;

QString fromServer(const std::string &text) { return appdata::shownFromServer(QString::fromStdString(text)).trimmed(); }

QString hostName(const wire::ImportedHost &host)
{
    const QString label = fromServer(host.label);
    return label.isEmpty() ? fromServer(host.address) : label;
}

bool loopback(const std::optional<std::string> &address)
{
    if (!address) return true;
    const QString a = QString::fromStdString(*address).trimmed().toLower();
    return a.isEmpty() || a == QLatin1String("localhost") || a == QLatin1String("::1") || a == QLatin1String("[::1]") ||
        a.startsWith(QLatin1String("127."));
}

vault::ForwardKind kindOf(const std::string &kind)
{
    const QString k = QString::fromStdString(kind).toLower();
    if (k.startsWith(QLatin1String("remote")) || k == QLatin1String("r")) return vault::ForwardKind::remote;
    if (k.startsWith(QLatin1String("dynamic")) || k == QLatin1String("d")) return vault::ForwardKind::dynamic;
    return vault::ForwardKind::local;
}

void closeRouteWith(QWidget *inside, const QVariant &value)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w)) {
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    route->close(value);
                    return;
                }
        }
}

QCoro::Task<std::optional<QString>> pickWithDialog(QWidget *context, QString title)
{
    const QString path = QFileDialog::getOpenFileName(context, title);
    co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QCoro::Task<std::optional<QSet<QString>>> confirmWithDialog(QWidget *context, std::vector<ImportRisk> risks,
                                                            QString language)
{
    const TilesTexts t(language);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(kit::dialogMessage(t.t(QStringLiteral("risksMessage")), 440));
    auto boxes = std::make_shared<std::vector<std::pair<QString, QPointer<QCheckBox>>>>();
    for (const ImportRisk &risk : risks) {
        auto *box = new QCheckBox(risk.text);
        box->setObjectName(QStringLiteral("import-risk-") + risk.id);
        box->setFont(T::font(13));
        column->addWidget(box);
        boxes->emplace_back(risk.id, box);
    }
    auto *cancel = new kit::FlatButton(t.t(QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("import-risks-cancel"));
    cancel->setOnPressed([cancel] { closeRouteWith(cancel, false); });
    auto *accept = new kit::PrimaryButton(t.t(QStringLiteral("importAction")), nullptr);
    accept->setObjectName(QStringLiteral("import-risks-accept"));
    // The ticked boxes travel as the dialog's value, read before the card goes.
    accept->setOnPressed([accept, boxes] {
        QStringList ticked;
        for (const auto &[id, box] : *boxes)
            if (box && box->isChecked()) ticked << id;
        closeRouteWith(accept, ticked);
    });
    auto *card = new kit::DialogCard(t.t(QStringLiteral("risksTitle")), content, {cancel, accept});
    const auto answer = co_await kit::openDialog(context, card, kit::ModalOptions{});
    if (!answer || answer->typeId() != QMetaType::QStringList) co_return std::nullopt;
    const QStringList ticked = answer->toStringList();
    co_return QSet<QString>(ticked.begin(), ticked.end());
}

QCoro::Task<std::optional<std::optional<QString>>>
pickVaultWithDialog(QWidget *context, QString title, std::vector<vault::VaultRef> vaults, QString language)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const vault::VaultRef &ref : vaults) {
        auto *button = new kit::FlatButton(ref.name, nullptr);
        button->setObjectName(QStringLiteral("pick-vault-") + ref.id);
        // The personal vault is stored as no vault id.
        const QString value = ref.isPersonal() ? QString() : ref.id;
        button->setOnPressed([button, value] { closeRouteWith(button, QStringList{value}); });
        column->addWidget(button);
    }
    auto *cancel = new kit::FlatButton(TilesTexts(language).t(QStringLiteral("cancel")), nullptr);
    cancel->setOnPressed([cancel] { closeRouteWith(cancel, false); });
    auto *card = new kit::DialogCard(title, content, {cancel});
    const auto answer = co_await kit::openDialog(context, card, kit::ModalOptions{});
    if (!answer || answer->typeId() != QMetaType::QStringList) co_return std::nullopt;
    const QString id = answer->toStringList().value(0);
    co_return std::optional<std::optional<QString>>(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

} // namespace

const std::vector<CloudProvider> &cloudProviders()
{
    static const std::vector<CloudProvider> providers{
        {QStringLiteral("digitalocean"), QStringLiteral("DigitalOcean")},
        {QStringLiteral("hetzner"), QStringLiteral("Hetzner Cloud")},
        {QStringLiteral("linode"), QStringLiteral("Linode")},
        {QStringLiteral("vultr"), QStringLiteral("Vultr")},
        {QStringLiteral("aws"), QStringLiteral("AWS")},
        {QStringLiteral("azure"), QStringLiteral("Azure")},
        {QStringLiteral("google"), QStringLiteral("Google Cloud")},
        {QStringLiteral("scaleway"), QStringLiteral("Scaleway")},
    };
    return providers;
}

std::vector<ImportRisk> importRisks(const wire::ImportResult &parsed, const QString &language)
{
    const TilesTexts t(language);
    std::vector<ImportRisk> risks;
    for (size_t h = 0; h < parsed.hosts.size(); ++h) {
        const wire::ImportedHost &host = parsed.hosts[h];
        const QString name = hostName(host);
        if (host.forwardAgent)
            risks.push_back({QStringLiteral("agent:%1").arg(h),
                             t.t(QStringLiteral("riskAgent"), {{QStringLiteral("host"), name}})});
        for (size_t f = 0; f < host.forwards.size(); ++f) {
            const wire::ImportedForward &forward = host.forwards[f];
            if (loopback(forward.bindAddress)) continue;
            risks.push_back({QStringLiteral("forward:%1:%2").arg(h).arg(f),
                             t.t(QStringLiteral("riskForward"),
                                 {{QStringLiteral("host"), name},
                                  {QStringLiteral("address"), fromServer(*forward.bindAddress)},
                                  {QStringLiteral("port"), QString::number(forward.bindPort)}})});
        }
    }
    return risks;
}

ImportSummary mergeImport(vault::AppData &data, const wire::ImportResult &parsed, const QSet<QString> &acceptedRisks,
                          const std::optional<QString> &vaultId, const QString &language)
{
    const TilesTexts t(language);
    ImportSummary summary;
    for (const std::string &note : parsed.notes) summary.notes << fromServer(note);
    const QSet<QString> risky = [&] {
        QSet<QString> ids;
        for (const ImportRisk &risk : importRisks(parsed, language)) ids.insert(risk.id);
        return ids;
    }();

    // Everything is built aside first, and put into the data in one step at the end.
    vault::ItemList<vault::HostGroup> newGroups;
    vault::ItemList<vault::Host> newHosts;
    vault::ItemList<vault::Identity> newLogins;
    vault::ItemList<vault::PortRule> newRules;
    const auto groupFor = [&](const std::vector<std::string> &path) -> std::optional<QString> {
        std::optional<QString> parent;
        for (const std::string &part : path) {
            const QString label = fromServer(part).left(200);
            if (label.isEmpty()) continue;
            std::shared_ptr<vault::HostGroup> found;
            for (const auto *list : {&data.groups, &newGroups})
                for (const auto &group : *list)
                    if (!found && group->vaultId == vaultId && group->parentId == parent && group->label == label &&
                        !group->trashedAt)
                        found = group;
            if (!found) {
                found = std::make_shared<vault::HostGroup>();
                found->label = label;
                found->parentId = parent;
                found->vaultId = vaultId;
                newGroups.push_back(found);
            }
            parent = found->id;
        }
        return parent;
    };
    const auto alreadySaved = [&](const QString &address, std::optional<int> port, const QString &user) {
        for (const auto *list : {&data.hosts, &newHosts})
            for (const auto &host : *list) {
                if (host->vaultId != vaultId || host->address.compare(address, Qt::CaseInsensitive) != 0) continue;
                if (host->ssh.port.value_or(22) != port.value_or(22)) continue;
                const auto login = data.identity(host->ssh.identityId);
                QString saved = login ? login->username : QString();
                for (const auto &l : newLogins)
                    if (host->ssh.identityId == l->id) saved = l->username;
                if (saved == user) return true;
            }
        return false;
    };

    for (size_t h = 0; h < parsed.hosts.size(); ++h) {
        const wire::ImportedHost &in = parsed.hosts[h];
        const QString name = hostName(in);
        const QString address = fromServer(in.address);
        const QString user = in.username ? fromServer(*in.username) : QString();
        const std::optional<int> port = in.port ? std::optional<int>(*in.port) : std::nullopt;
        if (address.isEmpty() || address.contains(QLatin1Char(' '))) {
            summary.notes << t.t(QStringLiteral("noteLeftOut"),
                                 {{QStringLiteral("host"), name}, {QStringLiteral("what"), name}});
            continue;
        }
        if (alreadySaved(address, port, user)) {
            summary.notes << t.t(QStringLiteral("noteDuplicate"), {{QStringLiteral("host"), name}});
            continue;
        }
        auto host = std::make_shared<vault::Host>();
        host->vaultId = vaultId;
        host->address = address;
        host->label = fromServer(in.label) == address ? QString() : fromServer(in.label).left(200);
        host->createdAt = QDateTime::currentDateTimeUtc();
        const QString protocol = QString::fromStdString(in.protocol).toLower();
        if (protocol == QLatin1String("telnet")) {
            host->protocol = vault::HostProtocol::telnet;
            if (port) host->telnetPort = port;
        } else if (port && *port != 22) {
            host->ssh.port = port;
        }
        for (const std::string &tag : in.tags) {
            const QString clean = fromServer(tag).left(100);
            if (!clean.isEmpty() && !host->tags.contains(clean)) host->tags << clean;
        }
        host->groupId = groupFor(in.groupPath);
        if (!user.isEmpty() || (in.password && !in.password->empty())) {
            auto login = std::make_shared<vault::Identity>();
            login->vaultId = vaultId;
            login->username = user;
            if (in.password && !in.password->empty()) login->password = QString::fromStdString(*in.password);
            login->isVisible = false;
            newLogins.push_back(login);
            host->ssh.identityId = login->id;
        }
        const QString agentRisk = QStringLiteral("agent:%1").arg(h);
        if (in.forwardAgent) {
            if (acceptedRisks.contains(agentRisk)) host->ssh.agentForwarding = true;
            else
                summary.notes << t.t(
                    QStringLiteral("noteLeftOut"),
                    {{QStringLiteral("host"), name}, {QStringLiteral("what"), t.t(QStringLiteral("noteAgent"))}});
        }
        for (size_t f = 0; f < in.forwards.size(); ++f) {
            const wire::ImportedForward &forward = in.forwards[f];
            const QString riskId = QStringLiteral("forward:%1:%2").arg(h).arg(f);
            if (risky.contains(riskId) && !acceptedRisks.contains(riskId)) {
                summary.notes << t.t(QStringLiteral("noteLeftOut"),
                                     {{QStringLiteral("host"), name},
                                      {QStringLiteral("what"),
                                       t.t(QStringLiteral("noteForward"),
                                           {{QStringLiteral("port"), QString::number(forward.bindPort)}})}});
                continue;
            }
            auto rule = std::make_shared<vault::PortRule>();
            rule->vaultId = vaultId;
            rule->kind = kindOf(forward.kind);
            rule->hostId = host->id;
            rule->label = name + QStringLiteral(" :") + QString::number(forward.bindPort);
            if (forward.bindAddress && !forward.bindAddress->empty())
                rule->bindAddress = fromServer(*forward.bindAddress);
            rule->bindPort = forward.bindPort;
            rule->destAddress = forward.destinationHost ? fromServer(*forward.destinationHost) : QString();
            rule->destPort = forward.destinationPort.value_or(0);
            newRules.push_back(rule);
        }
        for (const std::string &file : in.identityFiles)
            summary.notes << t.t(QStringLiteral("noteKeyFile"),
                                 {{QStringLiteral("host"), name}, {QStringLiteral("file"), fromServer(file)}});
        if (in.proxy) summary.notes << t.t(QStringLiteral("noteProxy"), {{QStringLiteral("host"), name}});
        for (const wire::ImportedJump &jump : in.jumps)
            summary.notes << t.t(QStringLiteral("noteJump"),
                                 {{QStringLiteral("host"), name}, {QStringLiteral("jump"), fromServer(jump.host)}});
        newHosts.push_back(host);
    }

    summary.serversAdded = int(newHosts.size());
    summary.groupsAdded = int(newGroups.size());
    summary.loginsAdded = int(newLogins.size());
    summary.portRulesAdded = int(newRules.size());
    if (newHosts.empty() && newGroups.empty()) return summary;
    data.groups.insert(data.groups.end(), newGroups.begin(), newGroups.end());
    data.identities.insert(data.identities.end(), newLogins.begin(), newLogins.end());
    data.hosts.insert(data.hosts.end(), newHosts.begin(), newHosts.end());
    data.portRules.insert(data.portRules.end(), newRules.begin(), newRules.end());
    data.changed();
    return summary;
}

QString importedText(const ImportSummary &summary, const QString &language)
{
    const l10n::AppLocalizations texts(language);
    if (summary.notes.isEmpty()) return texts.serversImported(summary.serversAdded);
    return l10n::serversImportedSkipped(texts, summary.serversAdded, summary.notes.size());
}

ImportSeams &importSeams()
{
    static ImportSeams seams{pickWithDialog, confirmWithDialog, {}, {}, [](QWidget *context, QString text) {
                                 kit::showToast(context, text);
                             }};
    return seams;
}

QCoro::Task<std::optional<std::optional<QString>>> destinationFor(QWidget *context, app::AppController &controller,
                                                                  std::optional<QString> groupId, QString title)
{
    vault::AppData &data = controller.data();
    const auto group = data.group(groupId);
    if (!data.hasSharedVaults()) co_return std::optional<std::optional<QString>>(group ? group->vaultId : std::nullopt);
    if (group && data.canWriteIn(group->vaultId)) co_return std::optional<std::optional<QString>>(group->vaultId);
    if (data.writableVaults().size() < 2) co_return std::optional<std::optional<QString>>(std::nullopt);
    if (const auto scoped = data.scopeDestination()) co_return std::optional<std::optional<QString>>(scoped->vaultId);
    if (importSeams().pickVault) co_return co_await importSeams().pickVault(context, title);
    co_return co_await pickVaultWithDialog(context, title, data.writableVaults(), controller.language());
}

QCoro::Task<void> importHosts(QWidget *contextWidget, app::AppController &controllerRef, ImportSource source,
                              std::optional<QString> groupId)
{
    QPointer<QWidget> context(contextWidget);
    QPointer<app::AppController> controller(&controllerRef);
    const QString language = controllerRef.language();
    const TilesTexts t(language);
    const QString title = t.t(source == ImportSource::csv         ? QStringLiteral("importCsv")
                                  : source == ImportSource::putty ? QStringLiteral("importPutty")
                                                                  : QStringLiteral("importSshConfig"));
    ImportSeams &seams = importSeams();
    const auto failed = [&](const QString &error) {
        if (context)
            seams.snack(context,
                        t.t(QStringLiteral("nothingImported"),
                            {{QStringLiteral("error"), appdata::shownFromServer(kit::widgets::cleanError(error))}}));
    };
    wire::ImportResult parsed;
    std::vector<std::string> keyFileSessions;
    try {
        if (source == ImportSource::sshConfig) {
            parsed = co_await core::tools::importSshConfig(std::nullopt);
        } else {
            const auto path = co_await seams.pickFile(context, title);
            if (!path || !context) co_return;
            if (source == ImportSource::putty) {
                wire::PuttyImport putty = co_await core::tools::importPuttyReg(path->toStdString());
                parsed = std::move(putty.result);
                keyFileSessions = std::move(putty.keyFileSessions);
            } else {
                QFile file(*path);
                if (file.size() > csvLimit) throw std::runtime_error(t.t(QStringLiteral("fileTooLarge")).toStdString());
                if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
                const QByteArray text = file.read(csvLimit + 1);
                if (text.size() > csvLimit) throw std::runtime_error(t.t(QStringLiteral("fileTooLarge")).toStdString());
                parsed = co_await core::tools::importCsv(text.toStdString());
            }
        }
    } catch (const std::exception &e) {
        failed(QString::fromStdString(core::errorText(e)));
        co_return;
    }
    if (!context || !controller) co_return;
    const auto destination = co_await destinationFor(context, *controller, groupId, title);
    if (!destination || !context || !controller) co_return;
    const auto risks = importRisks(parsed, language);
    QSet<QString> accepted;
    if (!risks.empty()) {
        const auto answer = co_await seams.confirmRisks(context, risks, language);
        if (!answer || !context || !controller) co_return;
        accepted = *answer;
    }
    ImportSummary summary;
    try {
        summary = mergeImport(controller->data(), parsed, accepted, *destination, language);
    } catch (const std::exception &e) {
        failed(QString::fromStdString(core::errorText(e)));
        co_return;
    }
    seams.snack(context, importedText(summary, language));
    if (!keyFileSessions.empty() && context) {
        QStringList lines;
        for (const std::string &session : keyFileSessions) lines << fromServer(session);
        co_await kit::dialogs::tell(context, t.t(QStringLiteral("importPutty")),
                                    t.t(QStringLiteral("puttyKeyFiles")) + QStringLiteral("\n\n") +
                                        lines.join(QLatin1Char('\n')));
    }
    if (context && summary.serversAdded > 0 && seams.afterImport) seams.afterImport(context, *destination);
}

void openAddMenu(QWidget *anchor, const QString &language, AddMenuHooks hooks)
{
    const TilesTexts t(language);
    QMenu *menu = kit::makeMenu(anchor);
    menu->setObjectName(QStringLiteral("hosts-add-menu"));
    kit::addMenuItem(menu, QStringLiteral("group"), t.t(QStringLiteral("newGroup")), true, QStringLiteral("add-group"));
    menu->addSeparator();
    kit::addMenuHeading(menu, t.t(QStringLiteral("import")));
    kit::addMenuItem(menu, QStringLiteral("import"), t.t(QStringLiteral("sshConfig")), true,
                     QStringLiteral("add-import"));
    kit::addMenuItem(menu, QStringLiteral("csv"), t.t(QStringLiteral("csvFile")), true, QStringLiteral("add-csv"));
    kit::addMenuItem(menu, QStringLiteral("putty"), t.t(QStringLiteral("puttySessions")), true,
                     QStringLiteral("add-putty"));
    if (hooks.connectCloud) {
        menu->addSeparator();
        kit::addMenuHeading(menu, t.t(QStringLiteral("fromCloud")));
        for (const CloudProvider &provider : cloudProviders())
            kit::addMenuItem(menu, QStringLiteral("cloud-") + provider.id, provider.name, true,
                             QStringLiteral("add-cloud-") + provider.id);
    }
    QObject::connect(menu, &QMenu::triggered, anchor, [hooks = std::move(hooks)](QAction *action) {
        const QString choice = action->data().toString();
        if (choice == QLatin1String("group") && hooks.newGroup) hooks.newGroup();
        else if (choice == QLatin1String("import") && hooks.import) hooks.import(ImportSource::sshConfig);
        else if (choice == QLatin1String("csv") && hooks.import) hooks.import(ImportSource::csv);
        else if (choice == QLatin1String("putty") && hooks.import) hooks.import(ImportSource::putty);
        else if (choice.startsWith(QLatin1String("cloud-")) && hooks.connectCloud)
            for (const CloudProvider &provider : cloudProviders())
                if (QStringLiteral("cloud-") + provider.id == choice) hooks.connectCloud(provider);
    });
    // At the anchor's bottom-right corner, 4 px down.
    menu->popup(anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + 4)));
}

} // namespace hosts
