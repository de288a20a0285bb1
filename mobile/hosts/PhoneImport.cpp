#include "mobile/hosts/PhoneImport.h"

#include "app/kit/Rows.h"
#include "app/sessions/AppController.h"
#include "core_api/modules/Tools.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersTexts.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextBlock.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <memory>

#include <qcoro/qcorosignal.h>

namespace mobile::hosts {

namespace {

constexpr qint64 kCsvLimit = 4'194'304;

QString text(const std::string &s) { return QString::fromStdString(s); }

// Text from a file shown without control or direction-changing characters.
QString shown(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const auto cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Other_Format) continue;
        out.append(c);
    }
    return out;
}

// The system's file dialog, opened without blocking; the SSH config starts in ~/.ssh.
QCoro::Task<std::optional<QString>> chooseFile(QWidget *context, QString title, bool sshConfig)
{
    QString start = QDir::homePath();
    if (sshConfig && QFileInfo(start + QStringLiteral("/.ssh")).isDir()) start += QStringLiteral("/.ssh");
    QPointer<QFileDialog> dialog = new QFileDialog(context ? context->window() : nullptr, title, start);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return std::optional<QString>(dialog->selectedFiles().first());
}

} // namespace

QString ImportMerge::aliasOf(const wire::ImportedHost &host)
{
    return shown(text(host.label.empty() ? host.address : host.label));
}

bool ImportMerge::isLocalBind(const std::optional<std::string> &address)
{
    if (!address) return true;
    const QString a = text(*address).trimmed().toLower();
    return a.isEmpty() || a == QLatin1String("localhost") || a == QLatin1String("::1") || a == QLatin1String("[::1]") ||
        a.startsWith(QLatin1String("127."));
}

std::vector<ImportRisk> ImportMerge::risks(const wire::ImportResult &result)
{
    std::vector<ImportRisk> out;
    for (const wire::ImportedHost &h : result.hosts) {
        const QString alias = aliasOf(h);
        if (h.forwardAgent)
            out.push_back(ImportRisk{alias + QStringLiteral("|agent"), alias, std::nullopt, std::nullopt});
        for (const wire::ImportedForward &f : h.forwards) {
            if (isLocalBind(f.bindAddress)) continue;
            const QString bind = shown(text(*f.bindAddress));
            out.push_back(ImportRisk{QStringList{alias, text(f.kind), bind, QString::number(f.bindPort)}.join(u'|'),
                                     alias, bind, int(f.bindPort)});
        }
    }
    return out;
}

ImportSummary ImportMerge::apply(vault::AppData &data, const wire::ImportResult &result, const QSet<QString> &accepted,
                                 const std::optional<QString> &vaultId)
{
    ImportSummary summary;
    for (const std::string &note : result.notes) summary.notes << shown(text(note));
    const auto groupFor = [&](const std::vector<std::string> &path) -> std::optional<QString> {
        std::optional<QString> parent;
        for (const std::string &raw : path) {
            const QString name = shown(text(raw)).trimmed();
            if (name.isEmpty()) continue;
            std::shared_ptr<vault::HostGroup> found;
            for (const auto &g : data.groups)
                if (g->label == name && g->parentId == parent && g->vaultId == vaultId) found = g;
            if (!found) {
                found = std::make_shared<vault::HostGroup>();
                found->label = name;
                found->parentId = parent;
                found->vaultId = vaultId;
                data.groups.push_back(found);
                ++summary.groupsAdded;
            }
            parent = found->id;
        }
        return parent;
    };
    QHash<QString, std::shared_ptr<vault::Host>> byAlias;
    for (const wire::ImportedHost &entry : result.hosts) {
        const QString alias = aliasOf(entry);
        const QString address = shown(text(entry.address)).trimmed();
        if (address.isEmpty() || address.contains(QLatin1Char(' '))) {
            summary.notes << alias + QStringLiteral(": no usable address, not imported");
            continue;
        }
        std::shared_ptr<vault::Host> match;
        for (const auto &h : data.hosts)
            if (h->address == address && h->label == alias && h->vaultId == vaultId) match = h;
        if (match) {
            byAlias.insert(alias, match);
            ++summary.alreadyPresent;
            continue;
        }
        for (const std::string &file : entry.identityFiles)
            summary.notes << shown(text(file)) +
                    QStringLiteral(": key files are not read by this import, add the key in Keys");
        auto login = std::make_shared<vault::Identity>();
        login->vaultId = vaultId;
        login->isVisible = false;
        login->username = entry.username ? shown(text(*entry.username)) : QString();
        if (entry.password) login->password = text(*entry.password);
        data.identities.push_back(login);
        auto host = std::make_shared<vault::Host>();
        host->vaultId = vaultId;
        host->address = address;
        host->label = alias;
        host->groupId = groupFor(entry.groupPath);
        for (const std::string &tag : entry.tags)
            if (const QString t = shown(text(tag)).trimmed(); !t.isEmpty()) host->tags << t;
        const bool telnet = entry.protocol == "telnet";
        host->protocol = telnet ? vault::HostProtocol::telnet : vault::HostProtocol::ssh;
        if (entry.port) {
            if (telnet) host->telnetPort = int(*entry.port);
            else host->ssh.port = int(*entry.port);
        }
        host->ssh.identityId = login->id;
        if (entry.proxy) {
            vault::ProxySetting proxy;
            proxy.kind = entry.proxy->kind == "http" ? vault::ProxyKind::http : vault::ProxyKind::socks5;
            proxy.host = shown(text(entry.proxy->host));
            if (entry.proxy->port) proxy.port = int(*entry.proxy->port);
            host->ssh.proxy = proxy;
        }
        if (entry.forwardAgent) {
            if (accepted.contains(alias + QStringLiteral("|agent"))) host->ssh.agentForwarding = true;
            else summary.notes << alias + QStringLiteral(": agent forwarding left out");
        }
        for (const wire::ImportedForward &f : entry.forwards)
            summary.notes << alias + QStringLiteral(": port forward ") + QString::number(f.bindPort) +
                    QStringLiteral(" not imported, add it in Port forwarding");
        if (!entry.jumps.empty()) summary.notes << alias + QStringLiteral(": jump hosts not imported");
        host->createdAt = data.now();
        data.hosts.push_back(host);
        byAlias.insert(alias, host);
        ++summary.hostsAdded;
    }
    if (summary.hostsAdded > 0 || summary.groupsAdded > 0) data.changed();
    return summary;
}

QCoro::Task<std::optional<QSet<QString>>> confirmImportRisks(QWidget *context, const wire::ImportResult &result,
                                                             const QString &language)
{
    const std::vector<ImportRisk> risks = ImportMerge::risks(result);
    if (risks.empty()) co_return QSet<QString>{};
    const ServersTexts texts(language);
    auto accepted = std::make_shared<QSet<QString>>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new TextBlock(texts.t("risksText"), Ws::footnote, Ws::secondary, 6));
    for (const ImportRisk &risk : risks) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("import-risk-") + risk.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QString label = risk.bind
            ? texts.t("riskForward",
                      {{QStringLiteral("host"), risk.server},
                       {QStringLiteral("bind"), *risk.bind + QLatin1Char(':') + QString::number(*risk.port)}})
            : texts.t("riskAgent", {{QStringLiteral("host"), risk.server}});
        line->addWidget(new TextBlock(label, Ws::subhead, Ws::label, 3), 1);
        const QString id = risk.id;
        line->addWidget(new HapticSwitch(
            false,
            [accepted, id](bool on) {
                if (on) accepted->insert(id);
                else accepted->remove(id);
            },
            std::nullopt, QStringLiteral("import-risk-switch-") + id));
        column->addWidget(row);
    }
    std::vector<AlertAction> actions;
    actions.push_back(AlertAction::closingWith(texts.t("cancel"), {}, QStringLiteral("import-risks-cancel")));
    actions.push_back(AlertAction::closingWith(texts.t("import"), true, QStringLiteral("import-risks-go"), true));
    auto *alert = new AlertBox(texts.t("risksTitle"), content, std::move(actions));
    alert->setObjectName(QStringLiteral("import-risks"));
    const QVariant answer = co_await PhoneDialogs::openAlert(context, alert);
    if (!answer.toBool()) co_return std::nullopt;
    co_return *accepted;
}

QCoro::Task<std::optional<VaultChoice>> pickVaultPhone(QWidget *context, app::AppController &controller,
                                                       const QString &title)
{
    vault::AppData &data = controller.data();
    const auto writable = data.writableVaults();
    if (!data.hasSharedVaults() || writable.size() < 2) co_return VaultChoice{};
    if (const auto scope = data.scopeVault(); scope && scope->canWrite())
        co_return VaultChoice{scope->isPersonal() ? std::nullopt : std::optional<QString>(scope->id)};
    const ServersTexts texts(controller.language());
    std::vector<SheetAction> entries;
    for (const auto &v : writable) {
        SheetAction a;
        a.label = v.isPersonal() ? texts.t("personal") : shown(v.name);
        a.value = v.isPersonal() ? QStringLiteral("-") : v.id;
        a.key = QStringLiteral("vault-") + (v.isPersonal() ? QStringLiteral("personal") : v.id);
        entries.push_back(a);
    }
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, entries, title, texts.t("vaultMessage"));
    if (!chosen.isValid()) co_return std::nullopt;
    const QString id = chosen.toString();
    co_return VaultChoice{id == QLatin1String("-") ? std::nullopt : std::optional<QString>(id)};
}

QCoro::Task<void> importServersPhone(QWidget *context, app::AppController &controller, bool csv, bool putty)
{
    QPointer<QWidget> guard(context);
    const ServersTexts texts(controller.language());
    const auto gone = [&] { return !guard || !guard->isVisible(); };
    std::optional<QString> failure;
    try {
        auto &pick = ServersHooks::instance().pickFile;
        const QString title = putty ? texts.t("puttySessions") : csv ? texts.t("csvFile") : texts.t("sshConfigFile");
        std::optional<QString> path;
        if (pick) path = co_await pick(context, title);
        else path = co_await chooseFile(context, title, !csv && !putty);
        if (!path) co_return;
        wire::ImportResult result;
        std::vector<std::string> keyFileSessions;
        if (putty) {
            wire::PuttyImport parsed = co_await core::tools::importPuttyReg(path->toStdString());
            result = std::move(parsed.result);
            keyFileSessions = std::move(parsed.keyFileSessions);
        } else if (csv) {
            QFile file(*path);
            if (QFileInfo(*path).size() > kCsvLimit) throw std::runtime_error("the file is larger than 4 MB");
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the file cannot be read");
            const QByteArray bytes = file.read(kCsvLimit + 1);
            if (bytes.size() > kCsvLimit) throw std::runtime_error("the file is larger than 4 MB");
            result = co_await core::tools::importCsv(bytes.toStdString());
        } else {
            result = co_await core::tools::importSshConfig(path->toStdString());
        }
        if (gone()) co_return;
        const auto vault = co_await pickVaultPhone(context, controller, texts.t("import"));
        if (!vault || gone()) co_return;
        const auto accepted = co_await confirmImportRisks(context, result, controller.language());
        if (!accepted || gone()) co_return;
        const ImportSummary summary = ImportMerge::apply(controller.data(), result, *accepted, vault->vaultId);
        if (gone()) co_return;
        Haptic::success();
        QString told = texts.count("serversImported", summary.hostsAdded);
        if (!summary.notes.isEmpty()) told += QStringLiteral(", ") + texts.count("linesSkipped", summary.notes.size());
        PhoneToast::show(context, ToastRequest{told});
        if (!keyFileSessions.empty()) {
            QStringList lines;
            for (const std::string &s : keyFileSessions) lines << shown(text(s));
            const QString told = texts.t("puttyKeysText") + QStringLiteral("\n\n") + lines.join(u'\n');
            co_await PhoneDialogs::showMessage(context, texts.t("importPutty"), told);
        }
        if (gone()) co_return;
        if (summary.hostsAdded > 0)
            if (auto &repeated = ServersHooks::instance().repeatedLogins)
                co_await repeated(context, controller, vault->vaultId);
    } catch (const std::exception &error) {
        failure = kit::widgets::cleanError(error);
    }
    if (!failure || gone()) co_return;
    QString message = texts.t("nothingImported", {{QStringLiteral("error"), *failure}});
    if (csv) message += QStringLiteral("\n\n") + texts.t("csvHint");
    co_await PhoneDialogs::showMessage(context, texts.t("import"), message);
}

} // namespace mobile::hosts
