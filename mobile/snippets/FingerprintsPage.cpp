#include "mobile/snippets/FingerprintsPage.h"

#include "app/hosts/service/HostImports.h"
#include "app/kit/QvGlyph.h"
#include "app/knownhosts/service/KnownHostNames.h"
#include "app/sessions/OpenVault.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/snippets/KnownHostsMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "data/vault/ListChoices.h"
#include "data/vault/VaultView.h"
#include "data/vaults/ListParts.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/files/sheets/FilePick.h"
#include "mobile/hosts/PhoneList.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/snippets/PhoneSnippetTexts.h"
#include "mobile/vaults/VaultSelector.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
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

constexpr char32_t fingerprintCopyGlyph = 0xe14d; // "content_copy"

// Host, ":" and the port, the port always written: the card's and its swipe action's keys.
QString placeKey(const vault::KnownHost &known) { return known.host + QLatin1Char(':') + QString::number(known.port); }

} // namespace

QString fingerprintAlgorithmLabel(const QString &algorithm)
{
    if (algorithm.contains(QLatin1String("ed25519"))) return QStringLiteral("Ed25519");
    if (algorithm.contains(QLatin1String("ed448"))) return QStringLiteral("Ed448");
    static const QRegularExpression curve(QStringLiteral("nistp(\\d+)"));
    if (const QRegularExpressionMatch found = curve.match(algorithm); found.hasMatch())
        return QStringLiteral("ECDSA ") + found.captured(1);
    return ::knownhosts::knownHostKeyType(algorithm);
}

// What a card shows.
struct FingerprintsPage::Card {
    std::shared_ptr<vault::KnownHost> known;
    bool compact = false;
    QString place;
    QString type;
    QString fingerprint;
    bool operator==(const Card &) const = default;
};

FingerprintsPage::FingerprintsPage(app::OpenVault &vault, QWidget *parent)
    : QWidget(parent), _vault(vault), _language(vault.language()),
      _rebuilds(
          this, [this]() -> QWidget * { return _cards; }, [this] { refresh(); })
{
    setObjectName(QStringLiteral("fingerprints-page"));
    QPointer<FingerprintsPage> self(this);
    auto *searchRow = new hosts::ListSearchRow({.fieldKey = QStringLiteral("fingerprints-search"),
                                                .placeholder = text(_language, "search"),
                                                .optionsKey = QStringLiteral("list-options-fingerprints"),
                                                .optionsLabel = PhoneSnippetTexts(_language).t("viewAndSort"),
                                                .onOptions = [self] {
                                                    if (self) self->listOptions();
                                                }});
    _search = searchRow->field();
    _searchRow = searchRow;
    connect(searchRow, &hosts::ListSearchRow::changed, this, [this](const QString &typed) {
        _query = typed;
        _rebuilds.schedule();
    });
    LargePage::Options options;
    options.search = _searchRow;
    options.trailing = new BarButton(
        kit::QvGlyph::importitem, text(_language, "import"),
        [self] {
            if (self) self->importFile();
        },
        std::nullopt, QStringLiteral("fingerprints-import"));
    const vaults::ScopedListPage frame = vaults::makeScopedListPage(this, _vault, text(_language, "title"), options);
    _page = frame.page;
    _scopeRow = frame.scopeRow;
    QVBoxLayout *body = frame.column;
    _cards = new hosts::CardSections(
        [this](const kit::RowsModel &cards, int row) { return card(cards.value<Card>(row)); });
    body->addWidget(_cards);
    auto *note = new TextBlock(text(_language, "footnote"), Ws::footnote, Ws::secondary, 4);
    note->setObjectName(QStringLiteral("fingerprints-footnote"));
    _noteRow = new QWidget;
    auto *noteLine = new QHBoxLayout(_noteRow);
    noteLine->setContentsMargins(32, 8, 32, 0);
    noteLine->addWidget(note);
    body->addWidget(_noteRow);
    body->addStretch(1);
    _states.emplace(body, _scopeRow, std::vector<QWidget *>{_cards, _noteRow});
    // The cards follow the vault one by one, so a card swiped open or held stays under the finger.
    connect(&_vault.data(), &vault::AppData::updated, this, [this] { _rebuilds.schedule(); });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] { _rebuilds.schedule(); });
    refresh();
}

void FingerprintsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The large page shows its search strip when it is first laid out; without entries there is
    // nothing to search.
    _searchRow->setVisible(!_vault.data().shownKnownHosts().empty());
}

void FingerprintsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _rebuilds.resized();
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
    const SheetAction copyAction = sheetRow(text(_language, "copy"), QStringLiteral("copy"),
                                            QStringLiteral("fingerprint-menu-copy"),
                                            kit::AnyIcon::Source(fingerprintCopyGlyph));
    const SheetAction deleteAction = sheetRow(text(_language, "delete"), QStringLiteral("delete"),
                                              QStringLiteral("fingerprint-menu-delete"), kit::QvGlyph::trash, true);
    const QString title = core::shownFromServer(::knownhosts::knownHostPlace(*known));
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
    _rebuilds.starting();
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::fingerprints());
    const auto all = _vault.data().shownKnownHosts();
    std::vector<std::shared_ptr<vault::KnownHost>> matching;
    for (const auto &known : all)
        if (::vaults::listMatches(_query,
                                  {known->host, QString::number(known->port),
                                   fingerprintAlgorithmLabel(known->algorithm), known->fingerprint}))
            matching.push_back(known);
    vault::ItemFacts<std::shared_ptr<vault::KnownHost>> facts;
    facts.name = [](const std::shared_ptr<vault::KnownHost> &k) { return ::knownhosts::knownHostPlace(*k); };
    facts.type = [](const std::shared_ptr<vault::KnownHost> &k) -> std::optional<QString> {
        return fingerprintAlgorithmLabel(k->algorithm);
    };
    const auto sections = vault::VaultView::arrange(matching, facts, choice.sort, choice.groupBy);

    _searchRow->setVisible(!all.empty());
    _listed.clear();
    _titles.clear();
    std::vector<hosts::CardSections::Part> parts;
    for (const auto &section : sections) {
        const QString id = QStringLiteral("fingerprints-") + section.key.value_or(QString());
        const QString title = choice.groupBy == vault::ItemGroupBy::type && section.key
            ? core::shownFromServer(*section.key)
            : QString();
        hosts::CardSections::Part part{
            id, title, QStringLiteral("list-section-") + id, QStringLiteral("list-items-") + id, {}};
        for (const auto &known : section.items) {
            const Card shown{known, !choice.tiles(), core::shownFromServer(::knownhosts::knownHostPlace(*known)),
                             core::shownFromServer(fingerprintAlgorithmLabel(known->algorithm)),
                             core::shownFromServer(known->fingerprint)};
            part.cards.push_back({placeKey(*known), QVariant::fromValue(shown)});
            _listed << shown.place;
        }
        if (!title.isEmpty()) _titles << title;
        parts.push_back(std::move(part));
    }
    _cards->setSections(std::move(parts), choice.tiles(), _rebuilds.columns());
    const ListState state = all.empty() ? ListState::empty : matching.empty() ? ListState::noMatch : ListState::cards;
    _states->show(state, [this] {
        QPointer<FingerprintsPage> self(this);
        return ListStates::Views{.icon = kit::QvGlyph::fingerprint,
                                 .emptyTitle = text(_language, "emptyTitle"),
                                 .emptyText = text(_language, "emptyText"),
                                 .emptyAction = text(_language, "import"),
                                 .noMatch = text(_language, "noMatch"),
                                 .onAction =
                                     [self] {
                                         if (self) self->importFile();
                                     },
                                 .keyStem = QStringLiteral("fingerprints"),
                                 .actionKey = QStringLiteral("fingerprints-empty-import")};
    });
}

QWidget *FingerprintsPage::card(const Card &c)
{
    const std::shared_ptr<vault::KnownHost> known = c.known;
    QPointer<FingerprintsPage> self(this);
    hosts::VaultCard::Parts parts;
    parts.icon = new hosts::CardIcon(kit::QvGlyph::fingerprint, c.compact);
    parts.title = c.place;
    if (c.compact) {
        parts.subtitle = c.fingerprint;
        parts.monospaced = true;
        parts.badges = {new hosts::CardBadge(c.type, Ws::slate)};
    } else {
        parts.subtitle = c.type;
        auto *footer = new TextBlock(c.fingerprint, Ws::caption.sized(12), Ws::tertiary, 1);
        footer->setObjectName(QStringLiteral("fingerprint-footer"));
        parts.bottomRow = footer;
    }
    parts.compact = c.compact;
    parts.key = QStringLiteral("fingerprint-") + placeKey(*known);
    parts.onTap = [self, known] {
        if (self) self->copy(known);
    };
    auto *card = new hosts::VaultCard(parts);
    card->setObjectName(parts.key);
    card->setAccessibleName(c.place + QStringLiteral(", ") + c.type);
    connect(card, &hosts::VaultCard::liftReleased, this, [self, known](QPoint) {
        if (self) self->menu(known);
    });
    std::vector<SwipeAction> actions;
    actions.push_back(SwipeAction{text(_language, "delete"), kit::QvGlyph::trash, Ws::actionDanger,
                                  [self, known] {
                                      if (self) self->remove(known);
                                  },
                                  QStringLiteral("fingerprint-delete-") + placeKey(*known)});
    auto *swipe = new SwipeRow(card, std::move(actions));
    swipe->setObjectName(QStringLiteral("fingerprint-swipe-") + placeKey(*known));
    card->setAutoFillBackground(false);
    return swipe;
}

QCoro::Task<void> FingerprintsPage::listOptions()
{
    hosts::ListOptionTexts texts = hosts::ListOptionTexts::of(_language);
    co_await hosts::chooseListOptions(this, vault::ListKind::fingerprints(), std::move(texts));
}

QWidget *makeFingerprintsPage(app::OpenVault &vault) { return new FingerprintsPage(vault); }

} // namespace mobile::snippets
