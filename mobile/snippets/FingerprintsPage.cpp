#include "mobile/snippets/FingerprintsPage.h"

#include "app/hosts/service/HostImports.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/RowsModel.h"
#include "app/knownhosts/service/KnownHostNames.h"
#include "app/sessions/OpenVault.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/snippets/KnownHostsMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/files/sheets/FilePick.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::snippets {

namespace {

const l10n::TextRow fingerprintRows[] = {
    l10n::rowOf("title", l10n::shared::fingerprints),
    {"import", "Import known_hosts file", "Importar archivo known_hosts", "Importer un fichier known_hosts",
     "Importa file known_hosts"},
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    {"footnote", "If a server's key changes, Quorvane stops. Remove a fingerprint only if you know why it changed.",
     "Si la clave de un servidor cambia, Quorvane se detiene. Elimina una huella solo si sabes por qué cambió.",
     "Si la clé d'un serveur change, Quorvane s'arrête. Ne supprimez une empreinte que si vous savez pourquoi elle "
     "a changé.",
     "Se la chiave di un server cambia, Quorvane si ferma. Rimuovi un'impronta solo se sai perché è cambiata."},
    {"noMatch", "No fingerprint matches", "Ninguna huella coincide", "Aucune empreinte ne correspond",
     "Nessuna impronta corrisponde"},
    l10n::rowOf("emptyTitle", l10n::shared::noFingerprintsYet),
    l10n::rowOf("emptyText", l10n::shared::whenYouTrustA),
    l10n::rowOf("copy", l10n::shared::copyFingerprint),
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    l10n::rowOf("removeTitle", l10n::shared::remove),
    l10n::rowOf("removeText", l10n::shared::removeText),
    {"importTitle", "Import", "Importar", "Importer", "Importa"},
    l10n::rowOf("nothing", l10n::shared::nothingImported),
};

QString text(const QString &language, const char *key, l10n::TextTable::Pairs values = {})
{
    static const l10n::TextTable table(fingerprintRows);
    return table.text(language, QString::fromLatin1(key), values);
}

// The card's key: host, ":" and the port, the port always written.
QString cardKey(const vault::KnownHost &known)
{
    return QStringLiteral("fingerprint-") + known.host + QLatin1Char(':') + QString::number(known.port);
}

bool matches(const vault::KnownHost &known, const QString &query)
{
    const QString haystack = (QStringList{known.host, QString::number(known.port),
                                          ::knownhosts::knownHostKeyType(known.algorithm), known.fingerprint})
                                 .join(QLatin1Char(' '))
                                 .toLower();
    for (const QString &word : query.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!haystack.contains(word)) return false;
    return true;
}

// What a card shows.
struct CardLine {
    QString key;
    QString title;
    QString fingerprint;
    QString type;
    bool operator==(const CardLine &) const = default;
};

} // namespace

FingerprintsPage::FingerprintsPage(app::OpenVault &vault, QWidget *parent)
    : QWidget(parent), _vault(vault), _language(vault.language())
{
    setObjectName(QStringLiteral("fingerprints-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The page is made once: the search field keeps its focus and what is typed, and each card
    // stays while the vault changes around it.
    QPointer<FingerprintsPage> self(this);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("fingerprints-search"));
    plainTextInput(_search, false);
    _search->setPlaceholderText(text(_language, "search"));
    followRoles(_search, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    connect(_search, &QLineEdit::textEdited, this, [self](const QString &typed) {
        if (!self) return;
        QTimer::singleShot(0, self, [self, typed] {
            if (self) self->setQuery(typed);
        });
    });
    auto *field = new QWidget;
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(new hosts::SearchGlyph);
    row->addWidget(_search, 1);
    _searchStrip = new FieldFrame(field);
    _searchStrip->setFixedHeight(36);
    _empty = new EmptyView(
        kit::QvGlyph::fingerprint, text(_language, "emptyTitle"), text(_language, "emptyText"),
        text(_language, "import"),
        [self] {
            if (self) self->importFile();
        },
        QStringLiteral("fingerprints-empty-import"));
    auto *none = new TextBlock(text(_language, "noMatch"), Ws::body, Ws::secondary, 2, 0, Qt::AlignCenter);
    none->setObjectName(QStringLiteral("fingerprints-no-match"));
    _noMatch = none;
    _cards = new kit::RowsModel(this);
    _list = new QWidget;
    auto *cards = new QVBoxLayout(_list);
    cards->setContentsMargins(16, 0, 16, 0);
    auto *shown = new kit::ModelColumn(*_cards, [this](const kit::RowsModel &rows, int at) { return card(rows, at); });
    shown->layout()->setSpacing(8);
    cards->addWidget(shown);
    auto *note = new TextBlock(text(_language, "footnote"), Ws::footnote, Ws::secondary, 4);
    note->setObjectName(QStringLiteral("fingerprints-footnote"));
    _note = new QWidget;
    auto *noteLine = new QHBoxLayout(_note);
    noteLine->setContentsMargins(32, 8, 32, 0);
    noteLine->addWidget(note);
    LargePage::Options options;
    options.trailing = new BarButton(
        kit::QvGlyph::importitem, text(_language, "import"),
        [self] {
            if (self) self->importFile();
        },
        std::nullopt, QStringLiteral("fingerprints-import"));
    options.search = _searchStrip;
    column->addWidget(new LargePage(text(_language, "title"), {_empty, _noMatch, _list, _note}, options));
    connect(&_vault.data(), &vault::AppData::updated, this, &FingerprintsPage::refresh);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &FingerprintsPage::refresh);
    refresh();
}

void FingerprintsPage::setQuery(const QString &query)
{
    if (query == _query) return;
    _query = query;
    if (_search->text() != query) _search->setText(query);
    refresh();
}

void FingerprintsPage::toast(const QString &message)
{
    _lastMessage = message;
    PhoneToast::show(this, {.text = message});
}

void FingerprintsPage::copy(const std::shared_ptr<vault::KnownHost> &known)
{
    if (!known) return;
    QApplication::clipboard()->setText(known->fingerprint);
    Haptic::success();
    toast(text(_language, "copied"));
}

QCoro::Task<void> FingerprintsPage::menu(std::shared_ptr<vault::KnownHost> known)
{
    QPointer<FingerprintsPage> self(this);
    SheetAction copyAction;
    copyAction.label = text(_language, "copy");
    copyAction.value = QStringLiteral("copy");
    SheetAction deleteAction;
    deleteAction.label = text(_language, "delete");
    deleteAction.value = QStringLiteral("delete");
    const QString title = ::knownhosts::knownHostPlace(*known);
    auto choosing = PhoneDialogs::chooseAction(
        this, groupedSheet({{QString(), {copyAction}}, {QString(), {deleteAction}}}), title);
    const QVariant chosen = co_await std::move(choosing);
    if (!self) co_return;
    if (chosen.toString() == QLatin1String("copy")) copy(known);
    else if (chosen.toString() == QLatin1String("delete")) co_await remove(known);
}

QCoro::Task<void> FingerprintsPage::remove(std::shared_ptr<vault::KnownHost> known)
{
    QPointer<FingerprintsPage> self(this);
    const QString title = text(_language, "removeTitle");
    const QString message = text(_language, "removeText",
                                 {{QStringLiteral("host"), core::shownFromServer(known->host)}});
    auto asking = PhoneDialogs::confirmRemove(this, title, message);
    const bool yes = co_await std::move(asking);
    if (!self || !yes) co_return;
    // Known hosts have no trash: the next connection asks again.
    auto &data = _vault.data();
    data.remove(known);
}

QCoro::Task<void> FingerprintsPage::importFile()
{
    QPointer<FingerprintsPage> self(this);
    std::optional<QString> failure;
    try {
        auto picking = files::FilePick::path(this);
        const std::optional<QString> path = co_await std::move(picking);
        if (!self || !path) co_return;
        auto reading = ::hosts::HostImports::knownHosts(path->toStdString());
        const wire::KnownHostsResult result = co_await std::move(reading);
        if (!self) co_return;
        const auto summary = ::snippets::applyKnownHosts(_vault.data(), result);
        Haptic::success();
        toast(::snippets::knownHostsSummaryText(summary, _language));
    } catch (const std::exception &e) {
        failure = core::shownError(e);
    }
    if (!self || !failure) co_return;
    const QString title = text(_language, "importTitle");
    _lastMessage = text(_language, "nothing", {{QStringLiteral("error"), *failure}});
    auto telling = PhoneDialogs::showMessage(this, title, _lastMessage);
    co_await std::move(telling);
}

void FingerprintsPage::refresh()
{
    const auto all = _vault.data().shownKnownHosts();
    std::vector<std::shared_ptr<vault::KnownHost>> shown;
    for (const auto &known : all)
        if (matches(*known, _query)) shown.push_back(known);
    std::sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(::knownhosts::knownHostPlace(*a), ::knownhosts::knownHostPlace(*b)) < 0;
    });
    std::vector<kit::RowsModel::Row> rows;
    for (const auto &known : shown)
        rows.push_back(
            {known->id,
             QVariant::fromValue(CardLine{cardKey(*known), core::shownFromServer(::knownhosts::knownHostPlace(*known)),
                                          core::shownFromServer(known->fingerprint),
                                          core::shownFromServer(::knownhosts::knownHostKeyType(known->algorithm))})});
    _cards->setRows(std::move(rows));
    const bool any = !all.empty();
    _searchShown = any;
    showSearch();
    _empty->setVisible(!any);
    _noMatch->setVisible(any && shown.empty());
    _list->setVisible(!shown.empty());
    _note->setVisible(!shown.empty());
}

void FingerprintsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page puts the field in its bar as it first shows, shown.
    showSearch();
}

void FingerprintsPage::showSearch()
{
    // No search without entries: the field goes, and the strip the page holds it in.
    _searchStrip->setVisible(_searchShown);
    if (QWidget *strip = _searchStrip->parentWidget(); strip && strip->objectName() == QLatin1String("search-strip"))
        strip->setVisible(_searchShown);
}

std::shared_ptr<vault::KnownHost> FingerprintsPage::knownHost(const QString &id) const
{
    for (const auto &known : _vault.data().knownHosts)
        if (known->id == id) return known;
    return nullptr;
}

QWidget *FingerprintsPage::card(const kit::RowsModel &rows, int at)
{
    QPointer<FingerprintsPage> self(this);
    const QString id = rows.at(at).id;
    const CardLine line = rows.value<CardLine>(at);
    hosts::VaultCard::Parts parts;
    parts.icon = new hosts::CardIcon(kit::QvGlyph::fingerprint, true);
    parts.title = line.title;
    parts.subtitle = line.fingerprint;
    parts.monospaced = true;
    parts.badges = {new hosts::CardBadge(line.type, Ws::slate)};
    parts.key = line.key;
    // The card acts on the fingerprint as the vault holds it when touched: one gone is left alone.
    parts.onTap = [self, id] {
        if (self) self->copy(self->knownHost(id));
    };
    auto *shown = new hosts::VaultCard(parts);
    shown->setAccessibleName(parts.title + QStringLiteral(", ") + line.type);
    connect(shown, &hosts::VaultCard::lifted, this, [self, id](QPoint) {
        if (!self) return;
        QTimer::singleShot(0, self, [self, id] {
            if (!self) return;
            if (auto known = self->knownHost(id)) self->menu(known);
        });
    });
    return shown;
}

QWidget *makeFingerprintsPage(app::OpenVault &vault) { return new FingerprintsPage(vault); }

} // namespace mobile::snippets
