#include "app/snippets/commands/SnippetsPage.h"

#include "app/sessions/VaultPart.h"
#include "app/snippets/BesideInspector.h"

#include "app/hosts/ImportHosts.h"
#include "app/hosts/ListOptions.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTable.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Dialogs.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/Field.h"
#include "app/kit/IconFont.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "data/vault/VaultView.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <map>
#include <set>

namespace snippets {

namespace {

using kit::T;

const l10n::TextRow rows[] = {
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    {"newCommand", "New command", "Nuevo comando", "Nouvelle commande", "Nuovo comando"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"folder", "Folder", "Carpeta", "Dossier", "Cartella"},
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"folders", "Folders", "Carpetas", "Dossiers", "Cartelle"},
    {"noFolder", "No folder", "Sin carpeta", "Sans dossier", "Senza cartella"},
    l10n::rowOf("emptyTitle", l10n::shared::emptyTitle),
    {"emptyText", "Save a command you use often, then run it from any session with Ctrl+Shift+K.",
     "Guarda un comando que uses a menudo y ejecútalo desde cualquier sesión con Ctrl+Shift+K.",
     "Enregistrez une commande que vous utilisez souvent, puis exécutez-la depuis n'importe quelle session avec "
     "Ctrl+Shift+K.",
     "Salva un comando che usi spesso, poi eseguilo da qualsiasi sessione con Ctrl+Shift+K."},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"run", "Run…", "Ejecutar…", "Exécuter…", "Esegui…"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    l10n::rowOf("share", l10n::shared::shareWithTeam),
    {"general", "General", "General", "Général", "Generale"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"advanced", "Advanced", "Avanzado", "Avancé", "Avanzate"},
    l10n::rowOf("removeTitle", l10n::shared::removeTitle),
    l10n::rowOf("removeNamed", l10n::shared::removeNamed),
    l10n::rowOf("removeTrash", l10n::shared::removeTrash),
    l10n::rowOf("defaultTargets", l10n::shared::defaultTargets),
    {"targetsNone", "None", "Ninguno", "Aucun", "Nessuno"},
    {"targetsShort", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    l10n::rowOf("targetsFooter", l10n::shared::targetsFooter),
    {"count1", "1 command", "1 comando", "1 commande", "1 comando"},
    l10n::rowOf("countN", l10n::shared::nCommands),
    l10n::rowOf("copyOf", l10n::shared::copyOf),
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

QString firstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

// The chip that names a snippet's vault, as the other vault lists show it.
QWidget *vaultChip(const QString &label)
{
    auto *chip = new kit::DeskBadge(label, kit::ColourRole(&T::shared), false);
    chip->setObjectName(QStringLiteral("vault-chip"));
    return chip;
}

} // namespace

// The open editor of one snippet; its save writes into the vault model and tells it.
class SnippetEdit final : public kit::EntryEditBase {
public:
    SnippetEdit(vault::AppData &data, std::unique_ptr<vault::EntryEdit<vault::Snippet>> edit)
        : _data(data), _edit(std::move(edit))
    { }
    const std::shared_ptr<vault::Snippet> &working() const { return _edit->working(); }
    const std::shared_ptr<vault::Snippet> &original() const { return _edit->original(); }
    bool canSave() const { return _edit->canSave(); }
    bool changed() const override { return _edit->dirty(); }
    bool isNew() const override { return _edit->isNew(); }
    const void *stored() const override { return _edit->original().get(); }
    void save() override
    {
        _edit->save();
        errorsShown = false;
        _data.changed(_edit->original()->id);
    }
    std::any copyValue() const override { return _edit->copyValue(); }
    QString printValue() const override { return _edit->printValue(); }
    void putBack(const std::any &value) override
    {
        if (const auto *held = std::any_cast<std::shared_ptr<vault::Snippet>>(&value); held && *held)
            _edit->putBack(**held);
    }

private:
    vault::AppData &_data;
    std::unique_ptr<vault::EntryEdit<vault::Snippet>> _edit;
};

std::optional<QString> snippetFolder(const vault::Snippet &snippet)
{
    if (!snippet.package) return std::nullopt;
    const QString trimmed = snippet.package->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

namespace {
kit::ExtensionPoint<SnippetOnHosts> snippetOnHostsPoint("snippets::snippetOnHosts");
kit::ExtensionPoint<SnippetSharing> snippetSharingPoint("snippets::snippetSharing");
} // namespace

kit::ExtensionPoint<SnippetOnHosts> &snippetOnHosts() { return snippetOnHostsPoint; }
kit::ExtensionPoint<SnippetSharing> &snippetSharing() { return snippetSharingPoint; }

kit::OpenRequests &SnippetsPage::openRequests(app::OpenVault &vault)
{
    static const QString name = QStringLiteral("snippet-open-requests");
    return app::vaultPart<kit::OpenRequests>(vault.lifetime(), name, [] { return new kit::OpenRequests; });
}

SnippetsPage::SnippetsPage(Services services, QWidget *parent) : QWidget(parent), _vault(services), _tools(services)
{
    setObjectName(QStringLiteral("snippets-page"));
    QPointer<SnippetsPage> self(this);
    kit::EntryEditing::Page members;
    members.key = QStringLiteral("snippets");
    members.entryName = [self](kit::EntryEditBase &edit) -> QString {
        auto *snippet = dynamic_cast<SnippetEdit *>(&edit);
        return self && snippet ? self->nameOf(*snippet->working()) : QString();
    };
    members.entryValid = [](kit::EntryEditBase &edit) {
        auto *snippet = dynamic_cast<SnippetEdit *>(&edit);
        return snippet && !snippet->working()->script.trimmed().isEmpty();
    };
    members.entryRestored = [self] {
        if (self) self->_inspectorKey.clear();
    };
    members.rebuild = [self] {
        if (self) self->rebuild();
    };
    _editing = std::make_unique<kit::EntryEditing>(this, members);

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

    _keys = new kit::DeskEditShortcut(
        _listSide,
        [self] {
            if (!self) return;
            if (self->_selected) self->run(self->_selected);
            else if (self->_selectedFolder) self->enter(self->_selectedFolder);
        },
        [self] {
            if (self && self->_selected) self->edit(self->_selected);
        },
        [self] { return self && self->_tools.locked(); });

    auto &data = _vault.data();
    _editing->restoreEntry([&data](const void *stored) {
        return std::any_of(data.snippets.begin(), data.snippets.end(),
                           [stored](const auto &s) { return s.get() == stored; });
    });
    // A request for a snippet this page may write opens it in the editor; any other is left to
    // its own page.
    _editing->listenForOpenRequests(&openRequests(_vault), [self](const std::any &item) -> kit::EntryEditPtr {
        const auto *held = std::any_cast<std::shared_ptr<vault::Snippet>>(&item);
        if (!self || !held || !*held || !self->writable(**held)) return nullptr;
        self->_selected = *held;
        auto &data = self->_vault.data();
        return std::make_shared<SnippetEdit>(data, vault::Drafts::snippetEdit(data, *held));
    });
    connect(&data, &vault::AppData::updated, this, &SnippetsPage::rebuild);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &SnippetsPage::rebuild);
    rebuild();
}

SnippetsPage::~SnippetsPage()
{
    _editing->parkEntry();
    _editing->disposeEntry();
}

QString SnippetsPage::nameOf(const vault::Snippet &snippet) const
{
    return snippet.label.isEmpty() ? Texts(_vault.language()).t("newCommand") : snippet.label;
}

bool SnippetsPage::writable(const vault::Snippet &snippet) const { return _vault.data().canWriteIn(snippet.vaultId); }

std::optional<QString> SnippetsPage::vaultBadge(const vault::Snippet &snippet) const
{
    return teams::vaultBadge(teams::TeamTexts(_vault.language()), _vault.data(), snippet.vaultId);
}

QString SnippetsPage::folderCount(int n) const
{
    const Texts t(_vault.language());
    return n == 1 ? t.t("count1") : t.t("countN", {{"n", QString::number(n)}});
}

std::vector<SnippetSection> SnippetsPage::arrange(const std::vector<std::shared_ptr<vault::Snippet>> &shown)
{
    const Texts t(_vault.language());
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::commands());
    _searching = !_query.trimmed().isEmpty();
    _grouped = choice.groupBy == vault::ItemGroupBy::group && !_searching;
    std::map<QString, int> counts;
    for (const auto &s : shown)
        if (const auto folder = snippetFolder(*s)) ++counts[*folder];
    if (!_grouped || (_opened && !counts.count(*_opened))) _opened.reset();

    QPointer<SnippetsPage> self(this);
    vault::ItemFacts<std::shared_ptr<vault::Snippet>> facts;
    facts.name = [self](const std::shared_ptr<vault::Snippet> &s) { return self ? self->nameOf(*s) : QString(); };
    facts.group = [](const std::shared_ptr<vault::Snippet> &s) { return snippetFolder(*s); };
    auto sorted = [&](std::vector<std::shared_ptr<vault::Snippet>> list) {
        auto sections = vault::VaultView::arrange(std::move(list), facts, choice.sort, vault::ItemGroupBy::none);
        std::vector<SnippetItem> items;
        for (const auto &section : sections)
            for (const auto &s : section.items) items.push_back({s, {}});
        return items;
    };
    std::vector<SnippetSection> out;
    if (_searching) {
        std::vector<std::shared_ptr<vault::Snippet>> matching;
        for (const auto &s : shown)
            if (kit::deskMatches(_query, {s->label, s->script, s->package})) matching.push_back(s);
        const bool byFolder = choice.groupBy == vault::ItemGroupBy::group;
        for (auto &section : vault::VaultView::arrange(
                 matching, facts, choice.sort, byFolder ? vault::ItemGroupBy::group : vault::ItemGroupBy::none)) {
            SnippetSection s;
            s.key = section.key.value_or(QString());
            s.title = !byFolder ? t.t("commands") : section.key ? *section.key : t.t("noFolder");
            for (const auto &snippet : section.items) s.items.push_back({snippet, {}});
            out.push_back(std::move(s));
        }
        return out;
    }
    if (!_grouped) {
        out.push_back({QStringLiteral("commands"), t.t("commands"), sorted(shown)});
        return out;
    }
    if (_opened) {
        std::vector<std::shared_ptr<vault::Snippet>> inside;
        for (const auto &s : shown)
            if (snippetFolder(*s) == _opened) inside.push_back(s);
        out.push_back({QStringLiteral("in"), t.t("commands"), sorted(inside)});
        return out;
    }
    if (!counts.empty()) {
        QStringList names;
        for (const auto &[name, n] : counts) names << name;
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return vault::VaultView::naturalCompare(a, b) < 0; });
        if (choice.sort == vault::ItemSort::nameDesc) std::reverse(names.begin(), names.end());
        SnippetSection folders{QStringLiteral("packages"), t.t("folders"), {}};
        for (const QString &name : names) folders.items.push_back({nullptr, name});
        out.push_back(std::move(folders));
    }
    std::vector<std::shared_ptr<vault::Snippet>> loose;
    for (const auto &s : shown)
        if (!snippetFolder(*s)) loose.push_back(s);
    if (!loose.empty()) out.push_back({QStringLiteral("commands"), t.t("commands"), sorted(loose)});
    return out;
}

void SnippetsPage::rebuildBar(bool anyShown)
{
    if (_bar && _barFor == anyShown) return;
    const Texts t(_vault.language());
    QPointer<SnippetsPage> self(this);
    std::vector<QWidget *> trailing;
    if (anyShown) {
        _search = new kit::DeskSearchField([self](const QString &text) {
            if (!self) return;
            self->_query = text;
            self->rebuild();
        });
        _search->setObjectName(QStringLiteral("commands-search"));
        _search->field()->setText(_query);
        trailing.push_back(_search);
        auto *options = new hosts::ListOptionsMenu(vault::ListKind::commands(), std::nullopt, _vault.language(),
                                                   appdata::DevicePrefs::shared());
        options->setObjectName(QStringLiteral("commands-options"));
        trailing.push_back(options);
    } else {
        _search = nullptr;
        _query.clear();
    }
    auto *gap = new QWidget;
    gap->setFixedWidth(8);
    trailing.push_back(gap);
    auto *add = new kit::PrimaryButton(
        t.t("newCommand"),
        [self] {
            if (self) self->newCommand();
        },
        std::nullopt, kit::QvGlyph::add);
    add->setObjectName(QStringLiteral("new-command"));
    trailing.push_back(add);
    auto *bar = new kit::SectionBar(t.t("commands"), trailing);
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
}

void SnippetsPage::rebuild()
{
    auto &data = _vault.data();
    if (const auto &edit = _editing->entryEdit(); edit && !edit->isNew()) {
        if (std::none_of(data.snippets.begin(), data.snippets.end(),
                         [&edit](const auto &s) { return s.get() == edit->stored(); }))
            _editing->setEntryEdit(nullptr);
    }
    const auto shownItems = data.shownSnippets();
    std::vector<std::shared_ptr<vault::Snippet>> shown(shownItems.begin(), shownItems.end());
    rebuildBar(!shown.empty());
    _sections = arrange(shown);
    bool selectedListed = false, folderListed = false;
    for (const auto &section : _sections)
        for (const auto &item : section.items) {
            selectedListed = selectedListed || (_selected && item.snippet == _selected);
            folderListed = folderListed || (_selectedFolder && !item.snippet && item.folder == *_selectedFolder);
        }
    if (!selectedListed) _selected = nullptr;
    if (!folderListed) _selectedFolder.reset();

    const Texts t(_vault.language());
    QPointer<SnippetsPage> self(this);
    if (shown.empty()) {
        auto *empty = new kit::EmptyState(kit::AnyIcon::Source(kit::QvGlyph::commands), t.t("emptyTitle"),
                                          t.t("emptyText"));
        empty->setObjectName(QStringLiteral("commands-empty"));
        kit::deskHold(_listHolder, new BesideInspector(_with, empty));
        _list = nullptr;
    } else {
        const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::commands());
        const auto view = choice.tiles() ? kit::DeskSections::View::tiles : kit::DeskSections::View::list;
        // The breadcrumb is the list's own: entering or leaving a folder makes a new list.
        if (!_list || _list->view() != view || _listOpened != _opened) {
            kit::DeskSections::Options options;
            options.view = view;
            options.headerRow = [t] {
                return kit::deskHeaderRow(
                    {{3, t.t("name")}, {2, t.t("folder")}, {6, t.t("command")}, {1, std::nullopt}});
            };
            options.make = kit::deskMake(self, view, &SnippetsPage::rowOf, &SnippetsPage::tileOf);
            options.onEmptyTap = [self] {
                if (!self) return;
                self->_selected = nullptr;
                self->_selectedFolder.reset();
                self->_editing->tapUnderRows();
                self->rebuild();
            };
            if (_opened) {
                options.pathTop = t.t("commands");
                options.pathCurrent = *_opened;
                options.onUp = [self] {
                    if (self) self->enter(std::nullopt);
                };
            }
            _list = new kit::DeskSections(options);
            _list->setObjectName(QStringLiteral("commands-list"));
            _listOpened = _opened;
            kit::deskHold(_listHolder, _list);
        }
        std::map<QString, int> counts;
        for (const auto &snippet : shown)
            if (const auto folder = snippetFolder(*snippet)) ++counts[*folder];
        std::vector<kit::DeskSections::Part> parts;
        for (const auto &section : _sections) {
            kit::DeskSections::Part part{section.key, section.title, true, {}};
            for (const SnippetItem &item : section.items) {
                kit::DeskLook<SnippetItem> look{item, {}, {}};
                if (item.snippet) {
                    const auto &snippet = *item.snippet;
                    look.texts = {nameOf(snippet), snippet.package.value_or(QString()), snippet.script,
                                  vaultBadge(snippet).value_or(QString())};
                    look.states = {_selected == item.snippet, _editing->isEditing(item.snippet.get()),
                                   writable(snippet), (!_grouped || _searching)};
                } else {
                    look.texts = {item.folder, folderCount(counts[item.folder])};
                    look.states = {_selectedFolder == item.folder};
                }
                part.rows.push_back({item.snippet ? item.snippet->id : QStringLiteral("folder:") + item.folder,
                                     QVariant::fromValue(look)});
            }
            parts.push_back(std::move(part));
        }
        _list->setSections(std::move(parts));
    }
    rebuildInspector();
    if (auto *holder = findChild<QWidget *>(QStringLiteral("beside-inspector")))
        static_cast<BesideInspector *>(holder)->refresh();
}

QWidget *SnippetsPage::rowOf(const SnippetItem &item)
{
    const Texts t(_vault.language());
    QPointer<SnippetsPage> self(this);
    if (!item.snippet) {
        const QString name = item.folder;
        int n = 0;
        for (const auto &s : _vault.data().shownSnippets()) n += snippetFolder(*s) == name ? 1 : 0;
        QWidget *nameCell = kit::deskNameCell(kit::QvGlyph::group,
                                              new kit::CellText(core::shownFromServer(name), kit::CellText::strong));
        kit::DenseRow::Options options;
        options.selected = _selectedFolder == name;
        options.onTap = [self, name] {
            if (self) self->selectFolder(name);
        };
        options.onDoubleTap = [self, name] {
            if (self) self->enter(name);
        };
        options.onContextMenu = [self, name](QPoint global) {
            if (self) self->folderMenu(name, global);
        };
        auto *row = new kit::DenseRow(
            {{3, nameCell},
             {2, new kit::CellText(folderCount(n), kit::CellText::muted)},
             {6, new QWidget},
             {1, new kit::AnyIcon(kit::icons::chevronRight, 16, kit::ColourRole(&T::textFaint))}},
            options);
        row->setObjectName(QStringLiteral("command-package-") + name);
        return row;
    }
    const auto snippet = item.snippet;
    const bool editing = _editing->isEditing(snippet.get());
    const bool highlighted = _selected == snippet || editing;
    auto *name = new kit::CellText(nameOf(*snippet), kit::CellText::strong);
    name->setObjectName(QStringLiteral("command-name-") + snippet->id);
    QWidget *nameAndChip = name;
    if (const auto badge = vaultBadge(*snippet)) {
        nameAndChip = new QWidget;
        auto *line = new QHBoxLayout(nameAndChip);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(name, 1);
        line->addWidget(vaultChip(*badge));
    }
    QWidget *nameCell = kit::deskNameCell(kit::QvGlyph::commands, nameAndChip);
    auto *folder = new kit::CellText(snippet->package.value_or(QString()), kit::CellText::muted);
    auto *script = new kit::CellText(firstLine(snippet->script), kit::CellText::muted | kit::CellText::mono);
    std::function<void()> onEdit;
    if (writable(*snippet) && !editing)
        onEdit = [self, snippet] {
            if (self) self->edit(snippet);
        };
    QWidget *pencil = kit::deskRowPencil(QStringLiteral("command-edit-") + snippet->id, onEdit, highlighted);
    kit::DenseRow::Options options;
    options.selected = highlighted;
    options.onTap = [self, snippet] {
        if (self) self->select(snippet);
    };
    options.onDoubleTap = [self, snippet] {
        if (self) self->run(snippet);
    };
    options.onContextMenu = [self, snippet](QPoint global) {
        if (self) self->itemMenu(snippet, global);
    };
    auto *row = new kit::DenseRow({{3, nameCell}, {2, folder}, {6, script}, {1, pencil}}, options);
    row->setObjectName(QStringLiteral("command-") + snippet->id);
    return row;
}

QWidget *SnippetsPage::tileOf(const SnippetItem &item)
{
    QPointer<SnippetsPage> self(this);
    kit::DeskTile::Options o;
    if (!item.snippet) {
        const QString name = item.folder;
        int n = 0;
        for (const auto &s : _vault.data().shownSnippets()) n += snippetFolder(*s) == name ? 1 : 0;
        o.icon = new kit::DeskTileIcon(kit::QvGlyph::group);
        o.title = core::shownFromServer(name);
        o.subtitle = folderCount(n);
        o.selected = _selectedFolder == name;
        o.onTap = [self, name] {
            if (self) self->selectFolder(name);
        };
        o.onDoubleTap = [self, name] {
            if (self) self->enter(name);
        };
        o.onSecondaryTap = [self, name](QPoint global) {
            if (self) self->folderMenu(name, global);
        };
        auto *tile = new kit::DeskTile(o);
        tile->setObjectName(QStringLiteral("command-package-") + name);
        return tile;
    }
    const auto snippet = item.snippet;
    o.icon = new kit::DeskTileIcon(kit::QvGlyph::commands);
    o.title = nameOf(*snippet);
    o.subtitle = firstLine(snippet->script.trimmed());
    o.monoSubtitle = true;
    const bool folderShown = (!_grouped || _searching) && snippet->package && !snippet->package->isEmpty();
    const std::optional<QString> badge = vaultBadge(*snippet);
    if (folderShown || badge)
        o.footer = new kit::DeskTileFooter(
            folderShown ? new kit::AnyIcon(kit::QvGlyph::group, 11, kit::ColourRole(&T::textFaint)) : nullptr,
            folderShown ? *snippet->package : QString(), std::nullopt, badge ? vaultChip(*badge) : nullptr);
    o.selected = _selected == snippet;
    o.editing = _editing->isEditing(snippet.get());
    o.onTap = [self, snippet] {
        if (self) self->select(snippet);
    };
    o.onDoubleTap = [self, snippet] {
        if (self) self->run(snippet);
    };
    o.onSecondaryTap = [self, snippet](QPoint global) {
        if (self) self->itemMenu(snippet, global);
    };
    if (writable(*snippet) && !o.editing)
        o.onEdit = [self, snippet] {
            if (self) self->edit(snippet);
        };
    o.editKey = QStringLiteral("command-edit-") + snippet->id;
    auto *tile = new kit::DeskTile(o);
    tile->setObjectName(QStringLiteral("command-") + snippet->id);
    return tile;
}

void SnippetsPage::rebuildInspector()
{
    auto edit = std::dynamic_pointer_cast<SnippetEdit>(_editing->entryEdit());
    if (!edit) {
        if (_with->shown()) _with->setInspector(nullptr, {});
        _inspectorKey.clear();
        return;
    }
    const QString key = QStringLiteral("command-inspector-") + edit->working()->id +
        (edit->errorsShown ? QStringLiteral("-errors") : QString());
    if (key == _inspectorKey && _with->shown()) {
        if (auto *frame = _with->inspector()) {
            frame->setTitle(nameOf(*edit->working()));
            frame->setDirty(edit->canSave());
            frame->setSaver(_editing->entryAutoSave(edit.get()));
        }
        return;
    }
    _inspectorKey = key;
    _with->setInspector(form(edit), QStringLiteral("command-inspector-") + edit->working()->id);
}

QWidget *SnippetsPage::form(const std::shared_ptr<SnippetEdit> &edit)
{
    const Texts t(_vault.language());
    QPointer<SnippetsPage> self(this);
    vault::Snippet *draft = edit->working().get();
    kit::EntryEditing *editing = _editing.get();
    kit::Inspector::Params params;
    params.title = nameOf(*draft);
    params.icon = kit::QvGlyph::terminal;
    params.accent = &T::amber;
    params.dirty = edit->canSave();
    params.onClose = [editing] { editing->closeEntry(); };
    params.onCancel = [editing] { editing->cancelEntry(); };
    params.onSave = [editing] { editing->saveEntry(); };
    params.saver = editing->entryAutoSave(edit.get());
    auto changed = [self] {
        if (self) self->rebuild();
    };

    kit::Field::Options nameOptions;
    nameOptions.label = t.t("name");
    nameOptions.value = draft->label;
    nameOptions.autofocus = draft->label.isEmpty();
    auto *name = new kit::Field(nameOptions);
    name->setObjectName(QStringLiteral("command-name"));
    connect(name, &kit::Field::changed, this, [draft, changed](const QString &text) {
        draft->label = text;
        changed();
    });
    kit::Field::Options folderOptions;
    folderOptions.label = t.t("folder");
    folderOptions.value = draft->package.value_or(QString());
    auto *folder = new kit::Field(folderOptions);
    folder->setObjectName(QStringLiteral("command-folder"));
    connect(folder, &kit::Field::changed, this, [draft, changed](const QString &text) {
        draft->package = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        changed();
    });
    auto *general = new kit::InspectorSection(t.t("general"), {name, folder});

    kit::Field::Options scriptOptions;
    scriptOptions.value = draft->script;
    scriptOptions.monospace = true;
    scriptOptions.maxLines = 10;
    if (edit->errorsShown && draft->script.trimmed().isEmpty()) scriptOptions.error = t.t("required");
    auto *script = new kit::Field(scriptOptions);
    script->setObjectName(QStringLiteral("command-script"));
    const QString required = t.t("required");
    connect(script, &kit::Field::changed, this, [draft, changed, script, edit, required](const QString &text) {
        draft->script = text;
        script->setError(edit->errorsShown && text.trimmed().isEmpty() ? required : QString());
        changed();
    });
    auto *command = new kit::InspectorSection(t.t("command"), {script});

    std::vector<QWidget *> sections = {general, command, targets(edit)};
    if (!edit->isNew()) {
        kit::FlatButton::Options removeOptions = kit::FlatButton::tinted(&T::danger);
        removeOptions.icon = kit::AnyIcon::Source(kit::QvGlyph::trash);
        const auto stored = edit->original();
        auto *remove = new kit::FlatButton(
            t.t("removeTitle"),
            [self, stored] {
                if (self) self->remove(stored);
            },
            removeOptions);
        remove->setObjectName(QStringLiteral("command-remove"));
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(remove);
        line->addStretch(1);
        sections.push_back(new kit::InspectorSection(t.t("advanced"), {row}));
    }
    params.sections = sections;
    auto *inspector = new kit::Inspector(params);
    inspector->setObjectName(QStringLiteral("command-inspector-") + draft->id);
    return inspector;
}

QWidget *SnippetsPage::targets(const std::shared_ptr<SnippetEdit> &edit)
{
    const Texts t(_vault.language());
    QPointer<SnippetsPage> self(this);
    vault::Snippet *draft = edit->working().get();
    auto &data = _vault.data();
    std::vector<std::shared_ptr<vault::Host>> candidates;
    for (const auto &host : data.hosts)
        if (host->protocol == vault::HostProtocol::ssh && !host->address.isEmpty()) candidates.push_back(host);
    auto chosen = std::make_shared<std::set<QString>>();
    if (draft->targetIds)
        for (const QString &id : *draft->targetIds) chosen->insert(id);
    auto countText = [candidates, t, language = _vault.language()](const std::set<QString> &ids) {
        std::vector<std::shared_ptr<vault::Host>> picked;
        for (const auto &host : candidates)
            if (ids.count(host->id)) picked.push_back(host);
        if (picked.empty()) return t.t("targetsNone");
        if (picked.size() == 1) return core::shownFromServer(picked[0]->title(language));
        return t.t("targetsShort", {{"n", QString::number(picked.size())}});
    };
    auto *count = new kit::ElidedText(countText(*chosen), T::font(12), &T::textMuted);
    count->setObjectName(QStringLiteral("command-targets-count"));
    std::vector<QWidget *> lines;
    for (const auto &host : candidates) {
        auto *box = new QCheckBox(core::shownFromServer(host->title(_vault.language())));
        box->setObjectName(QStringLiteral("command-target-") + host->id);
        box->setChecked(chosen->count(host->id) > 0);
        const QString id = host->id;
        connect(box, &QCheckBox::toggled, this, [self, chosen, id, draft, count, countText](bool on) {
            if (!self) return;
            if (on) chosen->insert(id);
            else chosen->erase(id);
            QStringList ids;
            for (const auto &h : self->_vault.data().hosts)
                if (chosen->count(h->id)) ids << h->id;
            draft->targetIds = ids;
            count->setText(countText(*chosen));
            self->rebuild();
        });
        lines.push_back(box);
    }
    auto *note = new kit::KitLabel(t.t("targetsFooter"), T::font(12), &T::textFaint);
    note->setWordWrap(true);
    lines.push_back(note);
    auto *section = new kit::InspectorSection(t.t("defaultTargets"), lines, count);
    section->setObjectName(QStringLiteral("command-targets"));
    return section;
}

QCoro::Task<bool> SnippetsPage::select(std::shared_ptr<vault::Snippet> snippet)
{
    QPointer<SnippetsPage> self(this);
    auto &data = _vault.data();
    std::function<kit::EntryEditPtr()> make = [self, snippet, &data]() -> kit::EntryEditPtr {
        if (!self || !self->writable(*snippet)) return nullptr;
        return std::make_shared<SnippetEdit>(data, vault::Drafts::snippetEdit(data, snippet));
    };
    auto follow = _editing->followEntry(snippet.get(), std::move(make));
    const bool ok = co_await std::move(follow);
    if (!self || !ok) co_return false;
    _selected = snippet;
    _selectedFolder.reset();
    rebuild();
    co_return true;
}

QCoro::Task<void> SnippetsPage::selectFolder(QString name)
{
    QPointer<SnippetsPage> self(this);
    std::function<kit::EntryEditPtr()> none = []() -> kit::EntryEditPtr { return nullptr; };
    auto follow = _editing->followEntry(nullptr, std::move(none));
    const bool ok = co_await std::move(follow);
    if (!self || !ok) co_return;
    _selectedFolder = name;
    _selected = nullptr;
    rebuild();
}

void SnippetsPage::enter(std::optional<QString> folder)
{
    if (folder) {
        _opened = folder;
        _selectedFolder.reset();
    } else {
        _selectedFolder = _opened;
        _opened.reset();
    }
    _selected = nullptr;
    rebuild();
}

QCoro::Task<void> SnippetsPage::edit(std::shared_ptr<vault::Snippet> snippet)
{
    if (!snippet || !writable(*snippet) || _editing->isEditing(snippet.get())) co_return;
    QPointer<SnippetsPage> self(this);
    auto &data = _vault.data();
    kit::EntryEditPtr made = std::make_shared<SnippetEdit>(data, vault::Drafts::snippetEdit(data, snippet));
    auto open = _editing->openEntry([made] { return made; });
    const bool ok = co_await std::move(open);
    if (!self || !ok) co_return;
    _selected = snippet;
    rebuild();
}

QCoro::Task<void> SnippetsPage::newCommand()
{
    QPointer<SnippetsPage> self(this);
    // Asked only with more than one writable vault and a scope that does not settle it.
    auto asking = hosts::destinationFor(this, _vault, std::nullopt, Texts(_vault.language()).t("newCommand"));
    const auto destination = co_await std::move(asking);
    if (!self || !destination) co_return;
    auto &data = _vault.data();
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->vaultId = *destination;
    snippet->package = _opened;
    kit::EntryEditPtr made = std::make_shared<SnippetEdit>(data, vault::Drafts::snippetEdit(data, snippet, true));
    auto open = _editing->openEntry([made] { return made; });
    co_await std::move(open);
}

QCoro::Task<void> SnippetsPage::run(std::shared_ptr<vault::Snippet> snippet)
{
    QPointer<SnippetsPage> self(this);
    auto selecting = select(snippet);
    const bool ok = co_await std::move(selecting);
    if (!self || !ok) co_return;
    const auto targetsOf = _vault.data().snippetTargets(*snippet);
    std::vector<std::shared_ptr<vault::Host>> hosts(targetsOf.begin(), targetsOf.end());
    if (SnippetOnHosts *run = snippetOnHosts().get()) run->run(this, snippet, hosts);
}

std::shared_ptr<vault::Snippet> SnippetsPage::duplicate(const std::shared_ptr<vault::Snippet> &snippet)
{
    auto copy = std::make_shared<vault::Snippet>();
    copy->label = snippet->label.isEmpty() ? QString()
                                           : Texts(_vault.language()).t("copyOf", {{"label", snippet->label}});
    copy->script = snippet->script;
    copy->package = snippet->package;
    copy->vaultId = snippet->vaultId;
    copy->targetIds = snippet->targetIds;
    _vault.data().add(copy);
    return copy;
}

QCoro::Task<void> SnippetsPage::remove(std::shared_ptr<vault::Snippet> snippet)
{
    const Texts t(_vault.language());
    QPointer<SnippetsPage> self(this);
    const QString text = snippet->label.isEmpty() ? t.t("removeTrash")
                                                  : t.t("removeNamed", {{"label", snippet->label}});
    auto asking = kit::dialogs::confirmRemove(this, t.t("removeTitle"), text);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) co_return;
    if (_editing->isEditing(snippet.get())) _editing->setEntryEdit(nullptr);
    _vault.data().trash(snippet);
}

void SnippetsPage::itemMenu(const std::shared_ptr<vault::Snippet> &snippet, QPoint global)
{
    [](QPointer<SnippetsPage> self, std::shared_ptr<vault::Snippet> snippet, QPoint global) -> QCoro::Task<void> {
        if (!self) co_return;
        auto selecting = self->select(snippet);
        const bool ok = co_await std::move(selecting);
        if (!self || !ok) co_return;
        const Texts t(self->_vault.language());
        QMenu *menu = kit::makeMenu(self);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        auto later = [self](std::function<void(SnippetsPage &)> act) {
            return [self, act] {
                QMetaObject::invokeMethod(
                    self,
                    [self, act] {
                        if (self) act(*self);
                    },
                    Qt::QueuedConnection);
            };
        };
        QObject::connect(kit::addMenuItem(menu, QStringLiteral("desk-menu-run"), t.t("run")), &QAction::triggered, self,
                         later([snippet](SnippetsPage &p) { p.run(snippet); }));
        if (self->writable(*snippet)) {
            menu->addSeparator();
            QObject::connect(kit::addMenuItem(menu, QStringLiteral("desk-menu-edit"), t.t("edit")), &QAction::triggered,
                             self, later([snippet](SnippetsPage &p) { p.edit(snippet); }));
            QObject::connect(kit::addMenuItem(menu, QStringLiteral("desk-menu-duplicate"), t.t("duplicate")),
                             &QAction::triggered, self, later([snippet](SnippetsPage &p) { p.duplicate(snippet); }));
            if (self->_vault.data().hasSharedVaults() && snippetSharing().filled()) {
                menu->addSeparator();
                QObject::connect(kit::addMenuItem(menu, QStringLiteral("desk-menu-transfer"), t.t("share")),
                                 &QAction::triggered, self, later([snippet](SnippetsPage &p) {
                                     if (SnippetSharing *sharing = snippetSharing().get())
                                         sharing->share(&p, p._vault, snippet);
                                 }));
            }
            menu->addSeparator();
            QAction *remove = kit::addMenuItem(menu, QStringLiteral("desk-menu-delete"), t.t("delete"), true,
                                               QStringLiteral("desk-menu-delete"));
            remove->setProperty("destructive", true);
            QObject::connect(remove, &QAction::triggered, self,
                             later([snippet](SnippetsPage &p) { p.remove(snippet); }));
        }
        menu->popup(global);
    }(this, snippet, global);
}

void SnippetsPage::folderMenu(const QString &name, QPoint global)
{
    [](QPointer<SnippetsPage> self, QString name, QPoint global) -> QCoro::Task<void> {
        if (!self) co_return;
        auto selecting = self->selectFolder(name);
        co_await std::move(selecting);
        if (!self || self->_selectedFolder != name) co_return;
        QMenu *menu = kit::makeMenu(self);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(
            kit::addMenuItem(menu, QStringLiteral("desk-menu-open"), Texts(self->_vault.language()).t("open")),
            &QAction::triggered, self, [self, name] {
                if (self) self->enter(name);
            });
        menu->popup(global);
    }(this, name, global);
}

} // namespace snippets
