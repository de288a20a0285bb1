#include "app/knownhosts/KnownHostsPage.h"

#include "app/knownhosts/service/KnownHostNames.h"
#include "app/snippets/BesideInspector.h"

#include "app/hosts/ListOptions.h"
#include "app/hosts/service/HostImports.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/ClampedText.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTable.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/snippets/KnownHostsMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "data/vault/VaultView.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace knownhosts {

namespace {

using kit::T;

const l10n::TextRow rows[] = {
    l10n::rowOf("title", l10n::shared::fingerprints),
    l10n::rowOf("import", l10n::shared::importKnownHosts),
    {"server", "Server", "Servidor", "Serveur", "Server"},
    {"type", "Type", "Tipo", "Type", "Tipo"},
    {"fingerprint", "Fingerprint", "Huella", "Empreinte", "Impronta"},
    l10n::rowOf("emptyTitle", l10n::shared::noFingerprintsYet),
    l10n::rowOf("emptyText", l10n::shared::whenYouTrustA),
    {"general", "General", "General", "Général", "Generale"},
    {"publicKey", "Public key", "Clave pública", "Clé publique", "Chiave pubblica"},
    {"advanced", "Advanced", "Avanzado", "Avancé", "Avanzate"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    l10n::rowOf("remove", l10n::shared::remove),
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    l10n::rowOf("copyFingerprint", l10n::shared::copyFingerprint),
    {"details", "Details", "Detalles", "Détails", "Dettagli"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    l10n::rowOf("removeText", l10n::shared::removeText),
    l10n::rowOf("nothingImported", l10n::shared::nothingImportedBecause),
};

class Texts final {
public:
    explicit Texts(QString language) : _language(std::move(language)) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const
    {
        static const l10n::TextTable table(rows);
        return table.text(_language, QString::fromLatin1(key), values);
    }

private:
    QString _language;
};

// Text from the vault that a server or a known_hosts file gave.
QString shown(const QString &text) { return core::shownFromServer(text); }

QString hostAndPort(const vault::KnownHost &known)
{
    return shown(known.host) + QLatin1Char(':') + QString::number(known.port);
}

// A selectable value of the inspector under its small label.
QWidget *pair(const QString &label, const QString &value, const QString &key)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new kit::KitLabel(label, T::font(12), &T::textMuted));
    auto *text = new kit::KitLabel(value, T::monoFont(12.5), &T::text);
    text->setObjectName(key);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    column->addWidget(text);
    return box;
}

} // namespace

KnownHostsPage::Reader &KnownHostsPage::reader()
{
    static Reader read = [] { return hosts::HostImports::knownHosts(std::nullopt); };
    return read;
}

KnownHostsPage::KnownHostsPage(Services services, QWidget *parent) : QWidget(parent), _vault(services), _tools(services)
{
    setObjectName(QStringLiteral("known-hosts-page"));
    _listSide = new QWidget;
    auto *column = new QVBoxLayout(_listSide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _listHolder = new QWidget;
    auto *holder = new QVBoxLayout(_listHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_listHolder, 1);
    _with = new kit::WithInspector(_listSide);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_with);
    QPointer<KnownHostsPage> self(this);
    _keys = new kit::DeskEditShortcut(
        _listSide,
        [self] {
            if (self && self->_selected) self->open(self->_selected);
        },
        [self] {
            if (self && self->_selected) self->open(self->_selected);
        },
        [self] { return self && self->_tools.locked(); });
    connect(&_vault.data(), &vault::AppData::updated, this, &KnownHostsPage::rebuild);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &KnownHostsPage::rebuild);
    rebuild();
}

KnownHostsPage::~KnownHostsPage() = default;

void KnownHostsPage::select(std::shared_ptr<vault::KnownHost> known)
{
    _selected = known;
    if (_open && _open != known) _open = nullptr;
    rebuild();
}

void KnownHostsPage::open(std::shared_ptr<vault::KnownHost> known)
{
    _selected = known;
    _open = known;
    rebuild();
}

void KnownHostsPage::rebuildBar(bool anyShown)
{
    const bool inspector = bool(_open);
    if (_bar && _barFor == anyShown && _barInspector == inspector) return;
    const Texts t(_vault.language());
    QPointer<KnownHostsPage> self(this);
    std::vector<QWidget *> trailing;
    if (anyShown) {
        _search = new kit::DeskSearchField([self](const QString &text) {
            if (!self) return;
            self->_query = text;
            self->rebuild();
        });
        _search->setObjectName(QStringLiteral("fingerprints-search"));
        _search->field()->setText(_query);
        trailing.push_back(_search);
    } else {
        _search = nullptr;
    }
    auto *gap = new QWidget;
    gap->setFixedWidth(8);
    trailing.push_back(gap);
    if (anyShown) {
        auto *options = new hosts::ListOptionsMenu(vault::ListKind::fingerprints(), std::nullopt, _vault.language(),
                                                   appdata::DevicePrefs::shared());
        options->setObjectName(QStringLiteral("fingerprints-options"));
        trailing.push_back(options);
        auto *small = new QWidget;
        small->setFixedWidth(6);
        trailing.push_back(small);
    }
    auto run = [self] {
        if (self) self->importKnownHosts();
    };
    kit::FlatButton *import = nullptr;
    if (inspector) {
        kit::FlatButton::Options compact;
        compact.icon = kit::AnyIcon::Source(kit::QvGlyph::importitem);
        import = new kit::FlatButton(QString(), run, compact);
        import->setToolTip(t.t("import"));
        import->setSemanticLabel(t.t("import"));
    } else {
        kit::FlatButton::Options withIcon;
        withIcon.icon = kit::AnyIcon::Source(kit::QvGlyph::importitem);
        import = new kit::FlatButton(t.t("import"), run, withIcon);
    }
    import->setObjectName(QStringLiteral("import-known-hosts"));
    trailing.push_back(import);
    auto *bar = new kit::SectionBar(t.t("title"), trailing);
    bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
    auto *column = static_cast<QVBoxLayout *>(_listSide->layout());
    if (_bar) {
        column->removeWidget(_bar);
        _bar->hide();
        _bar->deleteLater();
    }
    column->insertWidget(0, bar);
    _bar = bar;
    _barFor = anyShown;
    _barInspector = inspector;
}

void KnownHostsPage::rebuild()
{
    auto &data = _vault.data();
    if (_open && std::find(data.knownHosts.begin(), data.knownHosts.end(), _open) == data.knownHosts.end())
        _open = nullptr;
    const auto shownItems = data.shownKnownHosts();
    std::vector<std::shared_ptr<vault::KnownHost>> shownList(shownItems.begin(), shownItems.end());
    rebuildBar(!shownList.empty());

    showList(shownList);

    if (!_open) {
        if (_with->shown()) _with->setInspector(nullptr, {});
        _inspectorFor.clear();
    } else if (_inspectorFor != _open->id || !_with->shown()) {
        _inspectorFor = _open->id;
        _with->setInspector(details(_open), QStringLiteral("fingerprint-inspector-") + _open->id);
    }
    if (auto *holder = findChild<QWidget *>(QStringLiteral("beside-inspector")))
        static_cast<snippets::BesideInspector *>(holder)->refresh();
}

void KnownHostsPage::showList(const std::vector<std::shared_ptr<vault::KnownHost>> &shownList)
{
    const Texts t(_vault.language());
    QPointer<KnownHostsPage> self(this);
    if (shownList.empty()) {
        _selected = nullptr;
        auto *empty = new kit::EmptyState(kit::AnyIcon::Source(kit::QvGlyph::fingerprint), t.t("emptyTitle"),
                                          t.t("emptyText"));
        empty->setObjectName(QStringLiteral("fingerprints-empty"));
        kit::deskHold(_listHolder, new snippets::BesideInspector(_with, empty));
        _list = nullptr;
        return;
    }
    std::vector<std::shared_ptr<vault::KnownHost>> matching;
    for (const auto &known : shownList) {
        const std::vector<std::optional<QString>> fields = {known->host, QString::number(known->port),
                                                            knownHostKeyType(known->algorithm), known->algorithm,
                                                            known->fingerprint};
        if (kit::deskMatches(_query, fields)) matching.push_back(known);
    }
    if (_selected && std::find(matching.begin(), matching.end(), _selected) == matching.end()) _selected = nullptr;

    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::fingerprints());
    const auto view = choice.tiles() ? kit::DeskSections::View::tiles : kit::DeskSections::View::list;
    if (!_list || _list->view() != view) {
        kit::DeskSections::Options options;
        options.view = view;
        options.headerRow = [t] {
            return kit::deskHeaderRow(
                {{3, t.t("server")}, {2, t.t("type")}, {6, t.t("fingerprint")}, {1, std::nullopt}});
        };
        options.make = kit::deskMake(self, view, &KnownHostsPage::rowOf, &KnownHostsPage::tileOf);
        options.onEmptyTap = [self] {
            if (self) self->select(nullptr);
        };
        _list = new kit::DeskSections(options);
        _list->setObjectName(QStringLiteral("fingerprints-list"));
        kit::deskHold(_listHolder, _list);
    }
    vault::ItemFacts<std::shared_ptr<vault::KnownHost>> facts;
    facts.name = [](const std::shared_ptr<vault::KnownHost> &k) { return knownHostPlace(*k); };
    facts.type = [](const std::shared_ptr<vault::KnownHost> &k) -> std::optional<QString> {
        return knownHostKeyType(k->algorithm);
    };
    const auto arranged = vault::VaultView::arrange(matching, facts, choice.sort, choice.groupBy);
    _list->setSections(kit::deskParts(
        arranged, [&t](const std::optional<QString> &key) { return key ? shown(*key) : t.t("title"); },
        [this](const std::shared_ptr<vault::KnownHost> &known) {
            return kit::DeskLook<std::shared_ptr<vault::KnownHost>>{known,
                                                                    {knownHostPlace(*known), knownHostTileType(*known),
                                                                     hostAndPort(*known), known->algorithm,
                                                                     known->fingerprint},
                                                                    {_selected == known, _open == known}};
        }));
}

QWidget *KnownHostsPage::tileOf(const std::shared_ptr<vault::KnownHost> &known)
{
    QPointer<KnownHostsPage> self(this);
    kit::DeskTile::Options o;
    o.icon = new kit::DeskTileIcon(kit::QvGlyph::fingerprint);
    o.title = shown(knownHostPlace(*known));
    o.subtitle = knownHostTileType(*known);
    // The hash part a person compares, on up to two lines, rather than its end cut off.
    auto *print = new kit::ClampedText(knownHostTileFingerprint(shown(known->fingerprint)), T::monoFont(11),
                                       &T::textFaint, 2);
    print->setObjectName(QStringLiteral("fingerprint-tile-hash"));
    print->setAccessibleName(shown(known->fingerprint));
    o.footer = print;
    o.selected = _selected == known;
    o.editing = _open == known;
    o.onTap = [self, known] {
        if (self) self->select(known);
    };
    o.onDoubleTap = [self, known] {
        if (self) self->open(known);
    };
    o.onSecondaryTap = [self, known](QPoint global) {
        if (self) self->itemMenu(known, global);
    };
    if (_open != known)
        o.onEdit = [self, known] {
            if (self) self->open(known);
        };
    o.editKey = QStringLiteral("fingerprint-edit-") + known->id;
    auto *tile = new kit::DeskTile(o);
    tile->setObjectName(QStringLiteral("fingerprint-") + known->id);
    return tile;
}

QWidget *KnownHostsPage::rowOf(const std::shared_ptr<vault::KnownHost> &known)
{
    QPointer<KnownHostsPage> self(this);
    const bool highlighted = _selected == known || _open == known;
    auto *where = new kit::CellText(hostAndPort(*known), kit::CellText::mono | kit::CellText::strong);
    where->setObjectName(QStringLiteral("fingerprint-place-") + known->id);
    QWidget *place = kit::deskNameCell(kit::QvGlyph::fingerprint, where);
    auto *type = new kit::CellText(shown(known->algorithm), kit::CellText::muted);
    auto *print = new kit::CellText(shown(known->fingerprint), kit::CellText::muted | kit::CellText::mono);
    std::function<void()> onEdit;
    if (_open != known)
        onEdit = [self, known] {
            if (self) self->open(known);
        };
    QWidget *pencil = kit::deskRowPencil(QStringLiteral("fingerprint-edit-") + known->id, onEdit, highlighted);
    kit::DenseRow::Options options;
    options.selected = highlighted;
    options.onTap = [self, known] {
        if (self) self->select(known);
    };
    options.onDoubleTap = [self, known] {
        if (self) self->open(known);
    };
    options.onContextMenu = [self, known](QPoint global) {
        if (self) self->itemMenu(known, global);
    };
    auto *row = new kit::DenseRow({{3, place}, {2, type}, {6, print}, {1, pencil}}, options);
    row->setObjectName(QStringLiteral("fingerprint-") + known->id);
    return row;
}

QWidget *KnownHostsPage::details(const std::shared_ptr<vault::KnownHost> &known)
{
    const Texts t(_vault.language());
    QPointer<KnownHostsPage> self(this);
    kit::Inspector::Params params;
    params.title = shown(known->host);
    params.subtitle = shown(known->algorithm) + QStringLiteral("  ") + QString::number(known->port);
    params.monoSubtitle = true;
    params.icon = kit::QvGlyph::fingerprint;
    params.accent = &T::amber;
    params.onClose = [self] {
        if (!self) return;
        self->_open = nullptr;
        self->rebuild();
    };
    auto *general = new kit::InspectorSection(
        t.t("general"),
        {pair(t.t("server"), hostAndPort(*known), QStringLiteral("fingerprint-server")),
         pair(t.t("type"), shown(known->algorithm), QStringLiteral("fingerprint-type")),
         pair(t.t("fingerprint"), shown(known->fingerprint), QStringLiteral("fingerprint-value"))});
    auto *keyText = new kit::KitLabel(shown(known->openssh), T::monoFont(12), &T::textMuted);
    keyText->setObjectName(QStringLiteral("fingerprint-openssh"));
    keyText->setWordWrap(true);
    keyText->setLineHeight(1.45);
    keyText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    kit::FlatButton::Options copyOptions;
    copyOptions.icon = kit::AnyIcon::Source(char32_t(0xe14d)); // content_copy
    copyOptions.height = 26;
    const QString line = known->openssh;
    auto *copyButton = new kit::FlatButton(
        t.t("copy"),
        [self, line] {
            if (self) self->copy(line);
        },
        copyOptions);
    copyButton->setObjectName(QStringLiteral("fingerprint-copy"));
    auto *publicKey = new kit::InspectorSection(t.t("publicKey"), {keyText}, copyButton);
    kit::FlatButton::Options removeOptions = kit::FlatButton::tinted(&T::danger);
    removeOptions.icon = kit::AnyIcon::Source(kit::QvGlyph::trash);
    auto *removeButton = new kit::FlatButton(
        t.t("remove"),
        [self, known] {
            if (self) self->remove(known);
        },
        removeOptions);
    removeButton->setObjectName(QStringLiteral("fingerprint-remove"));
    auto *advanced = new kit::InspectorSection(t.t("advanced"), {removeButton});
    params.sections = {general, publicKey, advanced};
    auto *inspector = new kit::Inspector(params);
    inspector->setObjectName(QStringLiteral("fingerprint-inspector-") + known->id);
    return inspector;
}

void KnownHostsPage::itemMenu(const std::shared_ptr<vault::KnownHost> &known, QPoint global)
{
    select(known);
    const Texts t(_vault.language());
    QMenu *menu = kit::makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<KnownHostsPage> self(this);
    auto later = [self](std::function<void(KnownHostsPage &)> act) {
        return [self, act] {
            QMetaObject::invokeMethod(
                self,
                [self, act] {
                    if (self) act(*self);
                },
                Qt::QueuedConnection);
        };
    };
    const QString print = known->fingerprint;
    connect(kit::addMenuItem(menu, QStringLiteral("desk-menu-copy"), t.t("copyFingerprint")), &QAction::triggered, this,
            later([print](KnownHostsPage &p) { p.copy(print); }));
    connect(kit::addMenuItem(menu, QStringLiteral("desk-menu-edit"), t.t("details")), &QAction::triggered, this,
            later([known](KnownHostsPage &p) { p.open(known); }));
    menu->addSeparator();
    QAction *remove = kit::addMenuItem(menu, QStringLiteral("desk-menu-delete"), t.t("delete"), true,
                                       QStringLiteral("desk-menu-delete"));
    remove->setProperty("destructive", true);
    connect(remove, &QAction::triggered, this, later([known](KnownHostsPage &p) { p.remove(known); }));
    menu->popup(global);
}

void KnownHostsPage::copy(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    toast(Texts(_vault.language()).t("copied"));
}

void KnownHostsPage::toast(const QString &text)
{
    _lastMessage = text;
    if (isVisible()) kit::showToast(this, text);
}

QCoro::Task<void> KnownHostsPage::remove(std::shared_ptr<vault::KnownHost> known)
{
    if (!known) co_return;
    const Texts t(_vault.language());
    QPointer<KnownHostsPage> self(this);
    auto asking = kit::dialogs::confirmRemove(this, t.t("remove"), t.t("removeText", {{"host", shown(known->host)}}));
    const bool yes = co_await std::move(asking);
    if (!yes || !self) co_return;
    // Known hosts have no trash: the key is asked about again on the next connection.
    _vault.data().remove(known);
    if (!self) co_return;
    _open = nullptr;
    if (_selected == known) _selected = nullptr;
    rebuild();
}

QCoro::Task<void> KnownHostsPage::importKnownHosts()
{
    QPointer<KnownHostsPage> self(this);
    const QString language = _vault.language();
    QString message;
    try {
        auto reading = reader()();
        const wire::KnownHostsResult result = co_await std::move(reading);
        if (!self) co_return;
        message = snippets::knownHostsSummaryText(snippets::applyKnownHosts(_vault.data(), result), language);
    } catch (const std::exception &e) {
        if (!self) co_return;
        message = Texts(language).t("nothingImported") + core::shownError(e);
    }
    if (self) toast(message);
}

} // namespace knownhosts
