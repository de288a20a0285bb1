#include "app/hosts/ImportHosts.h"

#include "app/hosts/TilesTexts.h"
#include "app/hosts/service/HostImports.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "core_api/CoreErrors.h"
#include "core_api/ShownText.h"
#include "data/Labels.h"
#include "data/ServerText.h"
#include "data/imports/ImportRiskTexts.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/VaultRef.h"
#include "l10n/gen/Texts.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hosts {

using kit::T;

namespace {

constexpr qint64 csvLimit = 4'194'304;
constexpr int kRiskWidth = 440;
constexpr int kRiskMaxHeight = 420;

QString fromServer(const std::string &text) { return appdata::shownFromServer(QString::fromStdString(text)).trimmed(); }

QCoro::Task<std::optional<QString>> pickWithDialog(QWidget *context, QString title)
{
    const QString path = QFileDialog::getOpenFileName(context, title);
    co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// The risks listed with a switch each, all off: only what the user turns on is taken over.
QCoro::Task<std::optional<QSet<QString>>> confirmWithDialog(QWidget *context, std::vector<vault::ImportRisk> risks,
                                                            QString language)
{
    const vault::IRT t = vault::IRT::forCode(language);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(kit::dialogMessage(t.t(QStringLiteral("intro")), kRiskWidth));
    column->addSpacing(8);
    auto accepted = std::make_shared<QSet<QString>>();
    for (const vault::ImportRisk &risk : risks) {
        const QString id = risk.id;
        auto *row = new kit::ToggleRow(
            t.riskTitle(risk), t.riskNote(risk), false,
            [accepted, id](bool on) {
                if (on) accepted->insert(id);
                else accepted->remove(id);
            },
            QStringLiteral("import-risk-switch-") + id);
        row->setObjectName(QStringLiteral("import-risk-") + id);
        column->addWidget(row);
    }
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("import-risks-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card paints the surface; the scrolling part lets it through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(rows);
    scroll->setFixedWidth(kRiskWidth);
    // As tall as the rows, up to a height that leaves the dialog on screen; more rows scroll.
    rows->setFixedWidth(kRiskWidth);
    scroll->setFixedHeight(std::min(rows->sizeHint().height(), kRiskMaxHeight));

    auto *cancel = new kit::FlatButton(t.t(QStringLiteral("cancel")), nullptr);
    cancel->setObjectName(QStringLiteral("import-risks-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *go = new kit::PrimaryButton(t.t(QStringLiteral("import")), nullptr);
    go->setObjectName(QStringLiteral("import-risks-go"));
    // The accepted ids travel as the dialog's value, a copy taken when Import is pressed.
    go->setOnPressed([go, accepted] { kit::closeDialogWith(go, QStringList(accepted->begin(), accepted->end())); });
    auto *card = new kit::DialogCard(t.t(QStringLiteral("title")), scroll, {cancel, go});
    card->setObjectName(QStringLiteral("import-risks"));
    const kit::ModalOptions options;
    const auto answer = co_await kit::openDialog(context, card, options);
    if (!answer || answer->typeId() != QMetaType::QStringList) co_return std::nullopt;
    const QStringList ticked = answer->toStringList();
    co_return QSet<QString>(ticked.begin(), ticked.end());
}

// One vault of the picker: an icon (a person for the personal vault, people for the others), the
// vault's label, the amber wash while the pointer is over it.
class PickVaultRow final : public kit::HoverBox {
public:
    PickVaultRow(const vault::VaultRef &ref, const QString &label, std::function<void()> pick)
        : kit::HoverBox(Actions{std::move(pick), {}, {}, false})
    {
        setFixedHeight(36);
        auto *content = new QWidget;
        auto *line = new QHBoxLayout(content);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(10);
        constexpr char32_t personIcon = 0xe7fd; // "person"
        constexpr char32_t groupIcon = 0xe7ef;  // "group"
        line->addWidget(
            new kit::AnyIcon(kit::AnyIcon::Source(ref.isPersonal() ? personIcon : groupIcon), 16, &kit::T::textMuted));
        line->addWidget(new kit::ElidedText(label, kit::T::font(13), &kit::T::text), 1);
        setContent(content);
        connect(this, &kit::HoverBox::hoveredChanged, this, [this](bool) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (hovered()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::amberWash());
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        kit::HoverBox::paintEvent(event);
    }
};

QCoro::Task<std::optional<std::optional<QString>>>
pickVaultWithDialog(QWidget *context, QString title, std::vector<vault::VaultRef> vaults, QString language)
{
    const teams::TeamTexts t(language);
    auto *content = new QWidget;
    content->setFixedWidth(380);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const vault::VaultRef &ref : vaults) {
        // Names come from outside: shown through the vault label, never as they stand.
        const QString label = teams::vaultLabel(t, ref);
        // The personal vault is stored as no vault id.
        const QString value = ref.isPersonal() ? QString() : ref.id;
        QPointer<QWidget> inside(content);
        auto *row = new PickVaultRow(ref, label, [inside, value] {
            if (inside) kit::closeDialogWith(inside, QStringList{value});
        });
        row->setObjectName(QStringLiteral("pick-vault-") + ref.kind + QLatin1Char('-') + label);
        column->addWidget(row);
    }
    auto *note = new kit::KitLabel(t.t("pickVaultNote"), kit::T::font(12), &kit::T::textMuted);
    note->setWordWrap(true);
    column->addSpacing(6);
    column->addWidget(note);
    auto *cancel = new kit::FlatButton(TilesTexts(language).t(QStringLiteral("cancel")), nullptr);
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, false); });
    auto *card = new kit::DialogCard(title, content, {cancel});
    const kit::ModalOptions options;
    const auto answer = co_await kit::openDialog(context, card, options);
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

QString importedText(const vault::ImportSummary &summary, const QString &language)
{
    const l10n::AppLocalizations texts(language);
    if (summary.notes.empty()) return texts.serversImported(summary.serversAdded);
    return l10n::serversImportedSkipped(texts, summary.serversAdded, int(summary.notes.size()));
}

QStringList skippedLines(const vault::ImportSummary &summary, const QString &language)
{
    using Kind = vault::ImportNote::Kind;
    const TilesTexts t(language);
    QStringList lines;
    for (const vault::ImportNote &note : summary.notes) {
        if (note.kind == Kind::parser) {
            lines << note.detail;
            continue;
        }
        const QString key = note.kind == Kind::noAddress ? QStringLiteral("noteNoAddress")
            : note.kind == Kind::agent                   ? QStringLiteral("noteAgent")
            : note.kind == Kind::forward                 ? QStringLiteral("noteForward")
            : note.kind == Kind::keyFile                 ? QStringLiteral("noteKeyFile")
            : note.kind == Kind::notAKey                 ? QStringLiteral("noteNotAKey")
                                                         : QStringLiteral("noteKeyShared");
        lines << t.t(key, {{QStringLiteral("host"), note.host}, {QStringLiteral("detail"), note.detail}});
    }
    return lines;
}

namespace {

// The dialog's texts are the coroutine's own: the toast that asked may be gone before it closes.
QCoro::Task<void> tellSkipped(QPointer<QWidget> where, QString title, QString text)
{
    if (where) co_await kit::dialogs::tell(where, title, text);
}

void showSkippedInToast(QWidget *context, QString result, QString language, QStringList notes)
{
    const TilesTexts t(language);
    kit::ToastOptions options;
    options.action = t.t(QStringLiteral("showSkipped"));
    QPointer<QWidget> where(context);
    options.onAction = [where, title = t.t(QStringLiteral("skippedTitle")), text = notes.join(QLatin1Char('\n'))] {
        tellSkipped(where, title, text);
    };
    kit::showToast(context, result, std::move(options));
}

} // namespace

namespace {
kit::ExtensionPoint<ImportFollowUp> importFollowUpPoint("hosts::importFollowUp");
} // namespace

kit::ExtensionPoint<ImportFollowUp> &importFollowUp() { return importFollowUpPoint; }

ImportSeams &importSeams()
{
    static ImportSeams seams{pickWithDialog,
                             confirmWithDialog,
                             {},
                             [](QWidget *context, QString text) { kit::showToast(context, text); },
                             showSkippedInToast};
    return seams;
}

QCoro::Task<std::optional<std::optional<QString>>> destinationFor(QWidget *context, app::OpenVault &openVault,
                                                                  std::optional<QString> groupId, QString title)
{
    vault::AppData &data = openVault.data();
    const auto group = data.group(groupId);
    if (!data.hasSharedVaults()) co_return std::optional<std::optional<QString>>(group ? group->vaultId : std::nullopt);
    if (group && data.canWriteIn(group->vaultId)) co_return std::optional<std::optional<QString>>(group->vaultId);
    if (data.writableVaults().size() < 2) co_return std::optional<std::optional<QString>>(std::nullopt);
    if (const auto scoped = data.scopeDestination()) co_return std::optional<std::optional<QString>>(scoped->vaultId);
    if (importSeams().pickVault) co_return co_await importSeams().pickVault(context, title);
    co_return co_await pickVaultWithDialog(context, title, data.writableVaults(), openVault.language());
}

QCoro::Task<void> importHosts(QWidget *contextWidget, app::OpenVault &openVault, ImportSource source,
                              std::optional<QString> groupId)
{
    QPointer<QWidget> context(contextWidget);
    const app::Guarded<app::OpenVault> guard(openVault);
    const QString language = openVault.language();
    const TilesTexts t(language);
    const QString title = t.t(source == ImportSource::csv         ? QStringLiteral("importCsv")
                                  : source == ImportSource::putty ? QStringLiteral("importPutty")
                                                                  : QStringLiteral("importSshConfig"));
    ImportSeams &seams = importSeams();
    const auto failed = [&](const QString &error) {
        if (context)
            seams.snack(
                context,
                t.t(QStringLiteral("nothingImported"), {{QStringLiteral("error"), core::shownFromServer(error)}}));
    };
    wire::ImportResult parsed;
    std::vector<std::string> keyFileSessions;
    try {
        if (source == ImportSource::sshConfig) {
            parsed = co_await HostImports::sshConfig(std::nullopt);
        } else {
            const auto path = co_await seams.pickFile(context, title);
            if (!path || !context) co_return;
            if (source == ImportSource::putty) {
                wire::PuttyImport putty = co_await HostImports::puttyRegistry(path->toStdString());
                parsed = std::move(putty.result);
                keyFileSessions = std::move(putty.keyFileSessions);
            } else {
                QFile file(*path);
                if (file.size() > csvLimit) throw std::runtime_error(t.t(QStringLiteral("fileTooLarge")).toStdString());
                if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
                const QByteArray text = file.read(csvLimit + 1);
                if (text.size() > csvLimit) throw std::runtime_error(t.t(QStringLiteral("fileTooLarge")).toStdString());
                parsed = co_await HostImports::csv(text.toStdString());
            }
        }
    } catch (const std::exception &e) {
        failed(core::shownError(e));
        co_return;
    }
    if (!context || !guard) co_return;
    const auto destination = co_await destinationFor(context, *guard, groupId, title);
    if (!destination || !context || !guard) co_return;
    const auto risks = vault::importRisks(parsed);
    QSet<QString> accepted;
    if (!risks.empty()) {
        const auto answer = co_await seams.confirmRisks(context, risks, language);
        if (!answer || !context || !guard) co_return;
        accepted = *answer;
    }
    vault::ImportSummary summary;
    try {
        summary = vault::applyImport(guard->data(), parsed, accepted, *destination);
    } catch (const std::exception &e) {
        failed(core::shownError(e));
        co_return;
    }
    const QString result = importedText(summary, language);
    seams.snack(context, result);
    if (!summary.notes.empty() && seams.showSkipped)
        seams.showSkipped(context, result, language, skippedLines(summary, language));
    if (!keyFileSessions.empty() && context) {
        QStringList lines;
        for (const std::string &session : keyFileSessions) lines << fromServer(session);
        const auto importPuttyText = t.t(QStringLiteral("importPutty"));
        const auto puttyKeyFilesText = t.t(QStringLiteral("puttyKeyFiles")) + QStringLiteral("\n\n") +
            lines.join(QLatin1Char('\n'));
        co_await kit::dialogs::tell(context, importPuttyText, puttyKeyFilesText);
    }
    if (ImportFollowUp *followUp = importFollowUp().get(); context && guard && summary.serversAdded > 0 && followUp)
        followUp->afterImport(context, *guard, *destination);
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
