#include "mobile/hosts/PhoneImport.h"

#include "app/hosts/service/HostImports.h"
#include "app/kit/Dialogs.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/sessions/OpenVault.h"
#include "core_api/ShownText.h"
#include "data/imports/ImportRiskTexts.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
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
    kit::fitToParentWindow(*dialog);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return std::optional<QString>(dialog->selectedFiles().first());
}

} // namespace

QCoro::Task<std::optional<QSet<QString>>> confirmImportRisks(QWidget *context, const wire::ImportResult &result,
                                                             const QString &language)
{
    const std::vector<vault::ImportRisk> risks = vault::importRisks(result);
    if (risks.empty()) co_return QSet<QString>{};
    const vault::IRT texts = vault::IRT::forCode(language);
    auto accepted = std::make_shared<QSet<QString>>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new TextBlock(texts.t(QStringLiteral("intro")), Ws::footnote, Ws::secondary, 6));
    for (const vault::ImportRisk &risk : risks) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("import-risk-") + risk.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(new TextBlock(texts.riskTitle(risk), Ws::subhead, Ws::label, 3));
        words->addWidget(new TextBlock(texts.riskNote(risk), Ws::footnote, Ws::secondary, 3));
        line->addLayout(words, 1);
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
    actions.push_back(
        AlertAction::closingWith(texts.t(QStringLiteral("cancel")), {}, QStringLiteral("import-risks-cancel")));
    actions.push_back(
        AlertAction::closingWith(texts.t(QStringLiteral("import")), true, QStringLiteral("import-risks-go"), true));
    auto *alert = new AlertBox(texts.t(QStringLiteral("title")), content, std::move(actions));
    alert->setObjectName(QStringLiteral("import-risks"));
    const QVariant answer = co_await PhoneDialogs::openAlert(context, alert);
    if (!answer.toBool()) co_return std::nullopt;
    co_return *accepted;
}

QCoro::Task<std::optional<VaultChoice>> pickVaultPhone(QWidget *context, app::OpenVault &controller,
                                                       const QString &title)
{
    vault::AppData &data = controller.data();
    const auto writable = data.writableVaults();
    if (!data.hasSharedVaults() || writable.size() < 2) co_return VaultChoice{};
    if (const auto scope = data.scopeVault(); scope && scope->canWrite())
        co_return VaultChoice{scope->isPersonal() ? std::nullopt : std::optional<QString>(scope->id)};
    const ServersTexts texts(controller.language());
    std::vector<SheetAction> entries;
    const ::teams::TeamTexts teamTexts(controller.language());
    for (const auto &v : writable) {
        SheetAction a;
        // Vault names come from outside: shown through the team's vault label.
        a.label = ::teams::vaultLabel(teamTexts, v);
        a.value = v.isPersonal() ? QStringLiteral("-") : v.id;
        a.key = QStringLiteral("pick-vault-") + v.kind + QLatin1Char('-') + a.label;
        a.icon = kit::AnyIcon::Source(v.isPersonal() ? kit::QvGlyph::profile : kit::QvGlyph::team);
        entries.push_back(a);
    }
    const auto vaultMessageText = texts.t("vaultMessage");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, entries, title, vaultMessageText);
    if (!chosen.isValid()) co_return std::nullopt;
    const QString id = chosen.toString();
    co_return VaultChoice{id == QLatin1String("-") ? std::nullopt : std::optional<QString>(id)};
}

QCoro::Task<void> importServersPhone(QWidget *context, app::OpenVault &controller, bool csv, bool putty)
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
            wire::PuttyImport parsed = co_await ::hosts::HostImports::puttyRegistry(path->toStdString());
            result = std::move(parsed.result);
            keyFileSessions = std::move(parsed.keyFileSessions);
        } else if (csv) {
            QFile file(*path);
            const std::string tooLarge = texts.t("fileTooLarge").toStdString();
            if (QFileInfo(*path).size() > kCsvLimit) throw std::runtime_error(tooLarge);
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
            const QByteArray bytes = file.read(kCsvLimit + 1);
            if (bytes.size() > kCsvLimit) throw std::runtime_error(tooLarge);
            result = co_await ::hosts::HostImports::csv(bytes.toStdString());
        } else {
            result = co_await ::hosts::HostImports::sshConfig(path->toStdString());
        }
        if (gone()) co_return;
        const auto importText = texts.t("import");
        const auto destination = co_await pickVaultPhone(context, controller, importText);
        if (!destination || gone()) co_return;
        const auto accepted = co_await confirmImportRisks(context, result, controller.language());
        if (!accepted || gone()) co_return;
        const vault::ImportSummary summary = vault::applyImport(controller.data(), result, *accepted,
                                                                destination->vaultId);
        if (gone()) co_return;
        Haptic::success();
        QString told = texts.count("serversImported", summary.serversAdded);
        if (!summary.notes.empty())
            told += QStringLiteral(", ") + texts.count("linesSkipped", int(summary.notes.size()));
        PhoneToast::show(context, ToastRequest{told});
        if (!keyFileSessions.empty()) {
            QStringList lines;
            for (const std::string &s : keyFileSessions) lines << shown(text(s));
            const QString told = texts.t("puttyKeysText") + QStringLiteral("\n\n") + lines.join(u'\n');
            const auto importPuttyText = texts.t("importPutty");
            co_await PhoneDialogs::showMessage(context, importPuttyText, told);
        }
        if (gone()) co_return;
        if (summary.serversAdded > 0)
            if (auto *repeated = repeatedLogins().get())
                co_await repeated->offer(context, controller, destination->vaultId);
    } catch (const std::exception &error) {
        failure = core::shownError(error);
    }
    if (!failure || gone()) co_return;
    QString message = texts.t("nothingImported", {{QStringLiteral("error"), *failure}});
    if (csv) message += QStringLiteral("\n\n") + texts.t("csvHint");
    const auto importText2 = texts.t("import");
    co_await PhoneDialogs::showMessage(context, importText2, message);
}

} // namespace mobile::hosts
