#include "mobile/snippets/CommandsPage.h"

#include "app/kit/QvGlyph.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "app/workspace/views/SavedCommandsPage.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/ListChoices.h"
#include "data/vault/Snippet.h"
#include "data/vault/VaultTransfer.h"
#include "data/vault/VaultView.h"
#include "data/vaults/ListParts.h"
#include "data/vaults/VaultChoices.h"
#include "data/vaults/VaultViewTexts.h"
#include "l10n/gen/Texts.h"
#include "mobile/hosts/PhoneList.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersLayout.h"
#include "mobile/hosts/ServersTexts.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/snippets/CommandForm.h"
#include "mobile/snippets/MultiRunSheet.h"
#include "mobile/snippets/PhoneSnippetTexts.h"
#include "mobile/teams/WorkgroupsPhonePage.h"
#include "mobile/vaults/VaultBar.h"
#include "mobile/vaults/VaultSelector.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mobile::snippets {

namespace {

constexpr char32_t playGlyph = 0xe037;   // "play_arrow"
constexpr char32_t pencilGlyph = 0xe3c9; // "edit"
constexpr char32_t copyGlyph = 0xe14d;   // "content_copy"
constexpr char32_t peopleGlyph = 0xe7ef; // "group"
constexpr char32_t moveGlyph = 0xe8d4;   // "swap_horiz"
constexpr char32_t backGlyph = 0xe5e0;   // "arrow_back_ios"

QString commandFirstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

} // namespace

struct CommandsPage::Card {
    std::shared_ptr<vault::Snippet> snippet;
    bool compact = false;
    QString name;
    // A folder's.
    int count = 0;
    // A command's.
    QString label;
    QString firstLine;
    bool grouped = false;
    bool writable = false;
    bool sharedVaults = false;
    int targets = 0;
    std::optional<QString> folder;
    std::optional<QString> badge;
    bool operator==(const Card &) const = default;
};

std::optional<QString> commandFolder(const vault::Snippet &snippet)
{
    if (!snippet.package) return std::nullopt;
    const QString trimmed = snippet.package->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString commandName(const vault::Snippet &snippet) { return snippet.label.isEmpty() ? snippet.script : snippet.label; }

QWidget *commandsPage(CommandServices services) { return new CommandsPage(services); }

CommandsPage::CommandsPage(CommandServices services, std::optional<QString> folder, QWidget *parent)
    : QWidget(parent), _services(services), _vault(services.get<app::OpenVault>()), _folder(std::move(folder)),
      _rebuilds(
          this, [this]() -> QWidget * { return _page; }, [this] { refresh(); })
{
    setObjectName(_folder ? QStringLiteral("package-") + *_folder + QStringLiteral("-page")
                          : QStringLiteral("commands-page"));
    const PhoneSnippetTexts t(_vault.language());
    QPointer<CommandsPage> self(this);
    auto *searchRow = new hosts::ListSearchRow({.fieldKey = QStringLiteral("commands-search"),
                                                .placeholder = t.t("searchCommands"),
                                                .optionsKey = QStringLiteral("list-options-commands"),
                                                .optionsLabel = t.t("viewAndSort"),
                                                .onOptions = [self] {
                                                    if (self) self->listOptions();
                                                }});
    _search = searchRow->field();
    _searchRow = searchRow;
    connect(searchRow, &hosts::ListSearchRow::changed, this, [this](const QString &text) {
        _query = text;
        scheduleRebuild();
    });
    const auto add = [self] {
        if (self) self->edit();
    };

    auto *body = new QWidget;
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    LargePage::Options options;
    options.search = _searchRow;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!_folder) {
        options.trailing = new BarButton(kit::QvGlyph::add, t.t("newCommand"), add, std::nullopt,
                                         QStringLiteral("commands-add"));
        _page = new LargePage(t.t("commands"), {body}, options);
        outer->addWidget(_page);
    } else {
        // A folder's page has the vault pages' bar: back, the folder and the scope, New command.
        const QString name = *_folder;
        auto *frame = new LargePageFrame([self, name, add](QWidget *, QWidget *search) -> QWidget * {
            auto *head = new QWidget;
            if (!self) return head;
            const PhoneSnippetTexts words(self->_vault.language());
            auto *column = new QVBoxLayout(head);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            vaults::VaultBar::Content content;
            content.title = core::shownFromServer(name);
            content.subtitle = ::vaults::scopeLabel(self->_vault.data(),
                                                    ::vaults::VaultViewTexts(self->_vault.language()));
            content.leading = new vaults::RoundBarButton(
                kit::AnyIcon::Source(backGlyph), words.t("commands"),
                [self] {
                    if (self) self->close();
                },
                std::nullopt, QStringLiteral("package-up"));
            content.buttons = {new vaults::RoundBarButton(kit::QvGlyph::add, words.t("newCommand"), add, std::nullopt,
                                                          QStringLiteral("commands-add"))};
            content.spokenLabel = content.title;
            auto *bar = new vaults::VaultBar(std::move(content));
            bar->setObjectName(QStringLiteral("package-bar"));
            column->addWidget(bar);
            if (search) {
                auto *inset = new QVBoxLayout;
                inset->setContentsMargins(16, 4, 16, 6);
                inset->addWidget(search);
                column->addLayout(inset);
            }
            return head;
        });
        auto *frameColumn = static_cast<QVBoxLayout *>(frame->layout());
        _page = new LargePage(core::shownFromServer(name), {body}, options);
        frameColumn->addWidget(_page);
        outer->addWidget(frame);
    }
    _scopeRow = vaults::makeScopeRow(_vault);
    _body->addWidget(_scopeRow);
    _cards = new hosts::CardSections([this](const kit::RowsModel &cards, int row) {
        const Card card = cards.value<Card>(row);
        return card.snippet ? commandCard(card) : folderCard(card);
    });
    _body->addWidget(_cards);
    _body->addStretch(1);
    _states.emplace(_body, _scopeRow, std::vector<QWidget *>{_cards});
    // The cards follow the vault one by one, so a card swiped open or held stays under the finger.
    connect(&_vault.data(), &vault::AppData::updated, this, [this] { scheduleRebuild(); });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] { scheduleRebuild(); });
    refresh();
}

CommandsPage::~CommandsPage() { *_alive = false; }

void CommandsPage::scheduleRebuild() { _rebuilds.schedule(); }

void CommandsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _rebuilds.resized();
}

void CommandsPage::close()
{
    if (_closing) return;
    _closing = true;
    QPointer<CommandsPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (PhoneNavigator *navigator = PhoneNavigator::of(self);
            navigator && navigator->canPop() && navigator->top() == navigator->widget(navigator->pageIndexOf(self)))
            navigator->pop();
    });
}

void CommandsPage::refresh()
{
    _rebuilds.starting();
    const PhoneSnippetTexts t(_vault.language());
    const vault::AppData &data = _vault.data();
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::commands());
    const auto shown = data.shownSnippets();
    const bool searching = !_query.trimmed().isEmpty();
    const bool grouped = choice.groupBy == vault::ItemGroupBy::group;
    const bool descending = choice.sort == vault::ItemSort::nameDesc;

    QStringList folders;
    if (grouped)
        for (const auto &s : shown)
            if (const auto f = commandFolder(*s); f && !folders.contains(*f)) folders << *f;
    if (_folder && !folders.contains(*_folder)) {
        // The folder's last command left, or grouping by folder was turned off.
        close();
    }

    std::vector<std::shared_ptr<vault::Snippet>> listed;
    for (const auto &s : shown) {
        const auto f = commandFolder(*s);
        if (searching && !_folder &&
            !::vaults::listMatches(_query, {s->label, s->script, s->package.value_or(QString())}))
            continue;
        if (grouped && !(searching && !_folder) && f != _folder) continue;
        if (searching && _folder && !::vaults::listMatches(_query, {s->label, s->script})) continue;
        listed.push_back(s);
    }
    vault::ItemFacts<std::shared_ptr<vault::Snippet>> facts;
    facts.name = [](const std::shared_ptr<vault::Snippet> &s) { return commandName(*s); };
    std::vector<vault::ItemSection<std::shared_ptr<vault::Snippet>>> arranged = vault::VaultView::arrange(listed, facts,
                                                                                                          choice.sort);
    _listed = arranged.empty() ? decltype(_listed){} : arranged.front().items;

    const bool folderSection = grouped && !searching && !_folder;
    _shownFolders = folderSection ? folders : QStringList();
    std::stable_sort(_shownFolders.begin(), _shownFolders.end(), [descending](const QString &a, const QString &b) {
        const int c = vault::VaultView::naturalCompare(a, b);
        return descending ? c > 0 : c < 0;
    });

    _searchRow->setVisible(!shown.empty());
    if (shown.empty()) {
        _cards->setSections({}, false, 1);
        showState(ListState::empty);
        return;
    }
    std::vector<hosts::CardSections::Part> parts;
    const auto section = [&](const QString &id, const QString &title) -> hosts::CardSections::Part & {
        return parts.emplace_back(hosts::CardSections::Part{
            id, title, QStringLiteral("list-section-") + id, QStringLiteral("list-items-") + id, {}});
    };
    if (!_shownFolders.isEmpty()) {
        auto &part = section(QStringLiteral("packages"), t.t("folders"));
        for (const QString &name : _shownFolders) {
            Card card;
            card.compact = !choice.tiles();
            card.name = name;
            for (const auto &s : shown) card.count += commandFolder(*s) == name ? 1 : 0;
            part.cards.push_back({QStringLiteral("folder:") + name, QVariant::fromValue(card)});
        }
    }
    if (!_listed.empty()) {
        auto &part = section(_folder ? QStringLiteral("commands-package-") + *_folder : QStringLiteral("commands"),
                             folderSection ? t.t("commands") : QString());
        for (const auto &s : _listed)
            part.cards.push_back({s->id, QVariant::fromValue(commandShown(s, !choice.tiles(), grouped))});
    }
    _cards->setSections(std::move(parts), choice.tiles(), _rebuilds.columns());
    showState(_shownFolders.isEmpty() && _listed.empty() ? ListState::noMatch : ListState::cards);
}

void CommandsPage::showState(ListState state)
{
    _states->show(state, [this] {
        const PhoneSnippetTexts t(_vault.language());
        QPointer<CommandsPage> self(this);
        return ListStates::Views{.icon = kit::QvGlyph::commands,
                                 .emptyTitle = t.t("emptyTitle"),
                                 .emptyText = t.t("emptyText"),
                                 .emptyAction = t.t("newCommand"),
                                 .noMatch = t.t("noMatch"),
                                 .onAction =
                                     [self] {
                                         if (self) self->edit();
                                     },
                                 .keyStem = QStringLiteral("commands")};
    });
}

QWidget *CommandsPage::folderCard(const Card &c)
{
    const PhoneSnippetTexts t(_vault.language());
    const QString name = c.name;
    const bool compact = c.compact;
    hosts::VaultCard::Parts parts;
    parts.icon = new hosts::CardIcon(kit::QvGlyph::group, compact);
    parts.title = core::shownFromServer(name);
    parts.subtitle = t.commandCount(c.count);
    parts.compact = compact;
    if (compact) parts.trailingMark = new TileChevron;
    parts.key = QStringLiteral("package-tile-") + name;
    QPointer<CommandsPage> self(this);
    parts.onTap = [self, name] {
        if (self) self->openFolder(name);
    };
    auto *card = new hosts::VaultCard(parts);
    card->setObjectName(parts.key);
    card->setAccessibleName(parts.title + QStringLiteral(", ") + parts.subtitle);
    card->setLiftable(false);
    return card;
}

void CommandsPage::openFolder(const QString &name)
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->push(new CommandsPage(_services, name));
}

CommandsPage::Card CommandsPage::commandShown(const std::shared_ptr<vault::Snippet> &snippet, bool compact,
                                              bool grouped) const
{
    const vault::AppData &data = _vault.data();
    Card card;
    card.snippet = snippet;
    card.compact = compact;
    card.name = core::shownFromServer(commandName(*snippet));
    card.label = snippet->label;
    if (!snippet->label.isEmpty()) card.firstLine = core::shownFromServer(commandFirstLine(snippet->script.trimmed()));
    card.grouped = grouped;
    card.writable = data.canWriteIn(snippet->vaultId);
    // Moving to another vault is offered where another area lends it.
    card.sharedVaults = data.hasSharedVaults() && hosts::vaultTransfer().filled();
    card.targets = int(data.snippetTargets(*snippet).size());
    card.folder = commandFolder(*snippet);
    card.badge = hosts::ServersLayout::vaultBadge(data, snippet->vaultId, hosts::ServersTexts(_vault.language()));
    return card;
}

QWidget *CommandsPage::commandCard(const Card &c)
{
    const std::shared_ptr<vault::Snippet> snippet = c.snippet;
    const PhoneSnippetTexts t(_vault.language());
    const l10n::P4 p4(_vault.language());
    const bool compact = c.compact, grouped = c.grouped, writable = c.writable;
    const int targets = c.targets;
    const auto &folder = c.folder;
    const QString name = c.name;

    hosts::VaultCard::Parts parts;
    parts.icon = new hosts::CardIcon(kit::QvGlyph::commands, compact);
    parts.title = name;
    if (!c.label.isEmpty()) {
        parts.subtitle = c.firstLine;
        parts.monospaced = true;
    }
    if (compact && targets > 0)
        parts.badges.push_back(new hosts::CardBadge(p4.targetsShort(QString::number(targets)), Ws::slate));
    if (c.badge) parts.badges.push_back(new hosts::CardBadge(*c.badge, Ws::shared));
    if (!compact && (targets > 0 || (!grouped && folder))) {
        QStringList bits;
        if (!grouped && folder) bits << core::shownFromServer(*folder);
        if (targets > 0) bits << p4.targetsShort(QString::number(targets));
        auto *bottom = new QWidget;
        bottom->setObjectName(QStringLiteral("command-footer-") + c.label);
        auto *row = new QHBoxLayout(bottom);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(
            new IconSquare(targets > 0 ? kit::QvGlyph::server : kit::QvGlyph::commands, Ws::tertiary, 14, false));
        auto *text = new TextBlock(bits.join(QStringLiteral(" \u00b7 ")), Ws::caption.sized(12), Ws::tertiary, 1);
        text->setObjectName(QStringLiteral("command-footer-text"));
        row->addWidget(text, 1);
        parts.bottomRow = bottom;
    }
    parts.compact = compact;
    parts.key = QStringLiteral("command-") + c.label;
    QPointer<CommandsPage> self(this);
    if (writable)
        parts.onTap = [self, snippet] {
            if (self) self->edit(snippet);
        };
    auto *card = new hosts::VaultCard(parts);
    card->setObjectName(parts.key);
    card->setAccessibleName(name);
    connect(card, &hosts::VaultCard::liftReleased, this, [self, snippet](QPoint) {
        if (self) self->menu(snippet);
    });
    std::vector<SwipeAction> actions;
    if (targets > 0)
        actions.push_back(SwipeAction{p4.runOnTargets(), kit::AnyIcon::Source(playGlyph), Ws::actionNeutral,
                                      [self, snippet] {
                                          if (self) self->run(snippet);
                                      },
                                      QStringLiteral("command-swipe-run-") + c.label});
    if (writable) {
        actions.push_back(SwipeAction{t.t("edit"), kit::AnyIcon::Source(pencilGlyph), Ws::actionNeutral,
                                      [self, snippet] {
                                          if (self) self->edit(snippet);
                                      },
                                      QStringLiteral("command-swipe-edit-") + c.label});
        if (c.sharedVaults)
            actions.push_back(SwipeAction{t.t("vault"), kit::AnyIcon::Source(moveGlyph), Ws::actionNeutral,
                                          [self, snippet] {
                                              if (self) self->transfer(snippet);
                                          },
                                          QStringLiteral("command-swipe-vault-") + c.label});
        actions.push_back(SwipeAction{t.t("delete"), kit::QvGlyph::trash, Ws::actionDanger,
                                      [self, snippet] {
                                          if (self) self->remove(snippet);
                                      },
                                      QStringLiteral("command-swipe-delete-") + c.label});
    }
    if (actions.empty()) return card;
    auto *swipe = new SwipeRow(card, std::move(actions));
    swipe->setObjectName(QStringLiteral("command-swipe-") + c.label);
    card->setAutoFillBackground(false);
    return swipe;
}

QCoro::Task<void> CommandsPage::edit(std::shared_ptr<vault::Snippet> snippet)
{
    co_await openCommandForm(this, _vault, std::move(snippet));
}

void CommandsPage::transfer(const std::shared_ptr<vault::Snippet> &snippet)
{
    if (auto *transfer = hosts::vaultTransfer().get())
        transfer->transfer(this, _vault, {.snippetIds = {snippet->id}}, snippet->vaultId);
}

QCoro::Task<void> CommandsPage::menu(std::shared_ptr<vault::Snippet> snippet)
{
    const PhoneSnippetTexts t(_vault.language());
    vault::AppData &data = _vault.data();
    const bool writable = data.canWriteIn(snippet->vaultId);
    std::vector<std::pair<QString, std::vector<SheetAction>>> groups;
    groups.push_back({QString(),
                      {sheetRow(t.t("run"), QStringLiteral("run"), QStringLiteral("command-menu-run"),
                                kit::AnyIcon::Source(playGlyph))}});
    if (writable)
        groups.push_back({QString(),
                          {sheetRow(t.t("edit"), QStringLiteral("edit"), QStringLiteral("command-menu-edit"),
                                    kit::AnyIcon::Source(pencilGlyph)),
                           sheetRow(t.t("duplicate"), QStringLiteral("duplicate"),
                                    QStringLiteral("command-menu-duplicate"), kit::AnyIcon::Source(copyGlyph))}});
    if (writable && data.hasSharedVaults() && hosts::vaultTransfer().filled())
        groups.push_back({QString(),
                          {sheetRow(t.t("share"), QStringLiteral("transfer"), QStringLiteral("command-menu-transfer"),
                                    kit::AnyIcon::Source(peopleGlyph))}});
    if (writable)
        groups.push_back({QString(),
                          {sheetRow(t.t("delete"), QStringLiteral("delete"), QStringLiteral("command-menu-delete"),
                                    kit::QvGlyph::trash, true)}});
    Haptic::medium();
    const QString title = core::shownFromServer(commandName(*snippet));
    const auto alive = _alive;
    std::vector<SheetAction> sheet = groupedSheet(groups);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(sheet), title);
    if (!*alive || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("run")) co_await run(snippet);
    else if (value == QLatin1String("edit")) co_await edit(snippet);
    else if (value == QLatin1String("duplicate")) workspace::duplicateSavedCommand(_vault, *snippet);
    else if (value == QLatin1String("transfer")) transfer(snippet);
    else if (value == QLatin1String("delete")) co_await remove(snippet);
}

QCoro::Task<void> CommandsPage::run(std::shared_ptr<vault::Snippet> snippet)
{
    const auto alive = _alive;
    std::vector<std::shared_ptr<vault::Host>> hosts = _vault.data().snippetTargets(*snippet);
    if (hosts.empty()) {
        // No default servers: SSH servers of any vault are chosen first, with the picker's search.
        const QString run = PhoneSnippetTexts(_vault.language()).t("chooseServersRun");
        mobile::teams::PickLabel label = [run](int) { return run; };
        QString title = l10n::PhT(_vault.language()).chooseServers();
        auto picking = mobile::teams::pickServersPhone(this, _vault, std::move(label), std::move(title), true);
        auto chosen = co_await std::move(picking);
        if (!*alive || !chosen) co_return;
        hosts = std::move(*chosen);
        if (hosts.empty()) co_return;
    }
    app::ToolConnections &connections = _services;
    co_await showMultiRunPhone(this, connections, std::move(hosts), std::move(snippet));
}

QCoro::Task<void> CommandsPage::remove(std::shared_ptr<vault::Snippet> snippet)
{
    const PhoneSnippetTexts t(_vault.language());
    const auto alive = _alive;
    const QString title = t.t("removeTitle");
    const QString text = snippet->label.isEmpty()
        ? t.t("removeTrash")
        : t.t("removeNamed", {{QStringLiteral("label"), core::shownFromServer(snippet->label)}});
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!yes || !*alive) co_return;
    _vault.data().trash(snippet);
}

QCoro::Task<void> CommandsPage::listOptions()
{
    const PhoneSnippetTexts t(_vault.language());
    hosts::ListOptionTexts texts = hosts::ListOptionTexts::of(_vault.language());
    const QString folderWord = l10n::P4(_vault.language()).folder();
    const auto grouping = texts.grouping;
    texts.grouping = [grouping, folderWord](vault::ItemGroupBy groupBy) {
        return groupBy == vault::ItemGroupBy::group ? folderWord : grouping(groupBy);
    };
    co_await hosts::chooseListOptions(this, vault::ListKind::commands(), std::move(texts));
}

} // namespace mobile::snippets
