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

} // namespace

FingerprintsPage::FingerprintsPage(app::OpenVault &vault, QWidget *parent)
    : QWidget(parent), _vault(vault), _language(vault.language())
{
    setObjectName(QStringLiteral("fingerprints-page"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    connect(&_vault.data(), &vault::AppData::updated, this, &FingerprintsPage::rebuild);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &FingerprintsPage::rebuild);
    rebuild();
}

void FingerprintsPage::setQuery(const QString &query)
{
    if (query == _query) return;
    _query = query;
    rebuild();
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

void FingerprintsPage::rebuild()
{
    QPointer<FingerprintsPage> self(this);
    const bool searchHadFocus = _search && _search->hasFocus();
    const int cursor = _search ? _search->cursorPosition() : 0;
    if (_page) {
        _page->hide();
        _page->deleteLater();
        _search = nullptr;
    }
    const auto all = _vault.data().shownKnownHosts();
    std::vector<QWidget *> sections;
    QWidget *searchStrip = nullptr;
    if (!all.empty()) {
        _search = new QLineEdit(_query);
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
        auto *frame = new FieldFrame(field);
        frame->setFixedHeight(36);
        searchStrip = frame;
    }
    std::vector<std::shared_ptr<vault::KnownHost>> shown;
    for (const auto &known : all)
        if (matches(*known, _query)) shown.push_back(known);
    std::sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(::knownhosts::knownHostPlace(*a), ::knownhosts::knownHostPlace(*b)) < 0;
    });
    if (all.empty()) {
        sections.push_back(new EmptyView(
            kit::QvGlyph::fingerprint, text(_language, "emptyTitle"), text(_language, "emptyText"),
            text(_language, "import"),
            [self] {
                if (self) self->importFile();
            },
            QStringLiteral("fingerprints-empty-import")));
    } else if (shown.empty()) {
        auto *none = new TextBlock(text(_language, "noMatch"), Ws::body, Ws::secondary, 2, 0, Qt::AlignCenter);
        none->setObjectName(QStringLiteral("fingerprints-no-match"));
        sections.push_back(none);
    } else {
        auto *list = new QWidget;
        auto *cards = new QVBoxLayout(list);
        cards->setContentsMargins(16, 0, 16, 0);
        cards->setSpacing(8);
        for (const auto &known : shown) {
            const QString type = ::knownhosts::knownHostKeyType(known->algorithm);
            hosts::VaultCard::Parts parts;
            parts.icon = new hosts::CardIcon(kit::QvGlyph::fingerprint, true);
            parts.title = core::shownFromServer(::knownhosts::knownHostPlace(*known));
            parts.subtitle = core::shownFromServer(known->fingerprint);
            parts.monospaced = true;
            parts.badges = {new hosts::CardBadge(core::shownFromServer(type), Ws::slate)};
            parts.key = cardKey(*known);
            parts.onTap = [self, known] {
                if (self) self->copy(known);
            };
            auto *card = new hosts::VaultCard(parts);
            card->setAccessibleName(parts.title + QStringLiteral(", ") + type);
            connect(card, &hosts::VaultCard::lifted, this, [self, known](QPoint) {
                if (!self) return;
                QTimer::singleShot(0, self, [self, known] {
                    if (self) self->menu(known);
                });
            });
            cards->addWidget(card);
        }
        sections.push_back(list);
        auto *note = new TextBlock(text(_language, "footnote"), Ws::footnote, Ws::secondary, 4);
        note->setObjectName(QStringLiteral("fingerprints-footnote"));
        auto *noteRow = new QWidget;
        auto *noteLine = new QHBoxLayout(noteRow);
        noteLine->setContentsMargins(32, 8, 32, 0);
        noteLine->addWidget(note);
        sections.push_back(noteRow);
    }
    LargePage::Options options;
    options.trailing = new BarButton(
        kit::QvGlyph::importitem, text(_language, "import"),
        [self] {
            if (self) self->importFile();
        },
        std::nullopt, QStringLiteral("fingerprints-import"));
    options.search = searchStrip;
    auto *page = new LargePage(text(_language, "title"), sections, options);
    _page = page;
    _column->addWidget(page);
    if (searchHadFocus && _search) {
        _search->setFocus();
        _search->setCursorPosition(cursor);
    }
}

QWidget *makeFingerprintsPage(app::OpenVault &vault) { return new FingerprintsPage(vault); }

} // namespace mobile::snippets
