#include "mobile/terminal/SessionMenus.h"
#include "app/agents/service/AgentsHub.h"
#include "app/sharing/service/ShareState.h"
#include "data/sharing/ShareHost.h"
#include "mobile/agents/AgentsMobile.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/snippets/BroadcastSheet.h"

#include "app/assistant/service/PaneSuggestions.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/sessions/Openers.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/TabTitle.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/service/AlertTexts.h"
#include "app/sessions/service/KeptText.h"
#include "app/sessions/service/PromptMarkTexts.h"
#include "data/DevicePrefs.h"
#include "data/Labels.h"
#include "data/vault/Host.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/NoticePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/sessions/PhoneOpeners.h"
#include "mobile/sharing/PhoneSharing.h"
#include "mobile/terminal/PageOverview.h"
#include "mobile/terminal/PaneStrip.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "terminal/CT.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

namespace mobile::term {

namespace {

// clang-format off
constexpr l10n::TextRow menuRows[] = {
    {"reconnect", "Reconnect", "Reconectar", "Reconnecter", "Riconnetti"},
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    {"suggestions", "Suggestions", "Sugerencias", "Suggestions", "Suggerimenti"},
    l10n::rowOf("share", l10n::shared::shareSession),
    l10n::rowOf("shareStop", l10n::shared::stopSharing),
    {"shareCopy", "Copy link", "Copiar enlace", "Copier le lien", "Copia link"},
    {"shareManage", "Manage", "Gestionar", "Gérer", "Gestisci"},
    l10n::rowOf("sharedNone", l10n::shared::sharedNobody),
    l10n::rowOf("sharedOne", l10n::shared::sharedWithOne),
    l10n::rowOf("sharedMany", l10n::shared::sharedWithMany),
    {"linkCopied", "Link copied", "Enlace copiado", "Lien copié", "Link copiato"},
    {"agent", "Agents", "Agentes", "Agents", "Agenti"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"session", "Session", "Sesión", "Session", "Sessione"},
    l10n::rowOf("rename", l10n::shared::renameSession),
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    l10n::rowOf("newWindow", l10n::shared::newWindowInSession),
    l10n::rowOf("saveWorkgroup", l10n::shared::saveWorkgroup),
    l10n::rowOf("several", l10n::shared::severalSessions),
    l10n::rowOf("broadcast", l10n::shared::broadcastTitle),
    {"typeToAll", "Type to all", "Escribir a todas", "Saisir vers toutes", "Scrivi a tutte"},
    l10n::rowOf("stopTypingToAll", l10n::shared::stopTypingToAll),
    l10n::rowOf("recordShare", l10n::shared::recordAndShare),
    l10n::rowOf("startRecording", l10n::shared::startRecording),
    l10n::rowOf("stopRecording", l10n::shared::stopRecording),
    l10n::rowOf("hide", l10n::shared::hideSensitiveData),
    l10n::rowOf("hideAlways", l10n::shared::hideSensitiveAlways),
    {"shell", "Shell", "Shell", "Shell", "Shell"},
    l10n::rowOf("prevPrompt", l10n::shared::previousCommand),
    l10n::rowOf("nextPrompt", l10n::shared::nextCommand),
    {"lastCommand", "Last command", "Último comando", "Dernière commande", "Ultimo comando"},
    l10n::rowOf("shellIntegration", l10n::shared::sheetTitle),
    l10n::rowOf("importHistory", l10n::shared::importShellHistory),
    l10n::rowOf("details", l10n::shared::detailTitle),
};
// clang-format on

QString menuText(const QString &language, const char *key, l10n::TextTable::Pairs values = {})
{
    static const l10n::TextTable table(menuRows);
    return table.text(l10n::TextTable::language(language), QLatin1String(key), values);
}

// The live share of the session, none when it is not shared.
std::shared_ptr<::sharing::ShareHost> menuShare(const terminal::TerminalSession &session)
{
    auto host = ::sharing::ShareHost::of(&session);
    return host && host->live() ? host : nullptr;
}

// Each entry of the menus once: its text (and its text while on, for one that switches), the
// identity of its row. The sheet gives back the id, which `runSessionEntry` runs.
struct SessionCommandRow {
    SessionCommand id;
    const char *textKey;
    const char *key;
    const char *onTextKey = nullptr;
};

constexpr SessionCommandRow sessionCommands[] = {
    {SessionCommand::shareStop, "shareStop", "menu-share-stop"},
    {SessionCommand::shareCopy, "shareCopy", "menu-share-copy"},
    {SessionCommand::shareManage, "shareManage", "menu-share"},
    {SessionCommand::agent, "agent", "menu-agent"},
    {SessionCommand::reconnect, "reconnect", "menu-reconnect"},
    {SessionCommand::keep, nullptr, "menu-keep"},
    {SessionCommand::search, "search", "menu-search"},
    {SessionCommand::suggestions, "suggestions", "menu-suggestions"},
    {SessionCommand::share, "share", "menu-share"},
    {SessionCommand::more, "more", "menu-more"},
    {SessionCommand::rename, "rename", "menu-rename"},
    {SessionCommand::tmuxWindow, "newWindow", "menu-new-window"},
    {SessionCommand::saveWorkgroup, "saveWorkgroup", "menu-save-workgroup"},
    {SessionCommand::broadcast, "broadcast", "menu-broadcast"},
    {SessionCommand::typingAll, "typeToAll", "menu-typing-all", "stopTypingToAll"},
    {SessionCommand::record, "startRecording", "menu-record", "stopRecording"},
    {SessionCommand::hide, "hide", "menu-hide"},
    {SessionCommand::hideAlways, "hideAlways", "menu-hide-always"},
    {SessionCommand::prevPrompt, "prevPrompt", "menu-prev-prompt"},
    {SessionCommand::nextPrompt, "nextPrompt", "menu-next-prompt"},
    {SessionCommand::lastCommand, "lastCommand", "menu-last-command"},
    {SessionCommand::shellIntegration, "shellIntegration", "menu-shell-integration"},
    {SessionCommand::importHistory, "importHistory", "menu-import-history"},
    {SessionCommand::details, "details", "menu-details"},
};

const SessionCommandRow &sessionCommand(SessionCommand id)
{
    for (const SessionCommandRow &row : sessionCommands)
        if (row.id == id) return row;
    Q_UNREACHABLE();
}

// A row of the menus for a command; `on` picks the text of a switch that is on, `checked` the mark.
SheetAction menuEntry(const QString &language, SessionCommand id, bool on = false, bool checked = false)
{
    const SessionCommandRow &row = sessionCommand(id);
    SheetAction action;
    if (id == SessionCommand::keep) action.label = app::AlertTexts(language).t(QStringLiteral("keepThis"));
    else action.label = menuText(language, on && row.onTextKey ? row.onTextKey : row.textKey);
    action.value = QVariant::fromValue(int(id));
    action.key = QString::fromLatin1(row.key);
    action.checked = checked;
    return action;
}

// Entries in groups: a group's header opens it (an empty one only separates); empty groups go.
std::vector<SheetAction> menuGroups(std::vector<std::pair<QString, std::vector<SheetAction>>> groups)
{
    std::vector<SheetAction> out;
    for (auto &[header, entries] : groups) {
        if (entries.empty()) continue;
        entries.front().section = header;
        for (SheetAction &entry : entries) out.push_back(std::move(entry));
    }
    return out;
}

bool menuSuggestionsOn(terminal::completion::CompletionModel &model)
{
    return model.sessionOn().value_or(appdata::DevicePrefs::shared().suggestions);
}

bool menuSsh(const app::TerminalPane &pane) { return pane.host() && pane.host()->protocol == vault::HostProtocol::ssh; }

// The strip menu's one entry, with an eye struck through.
std::vector<SheetAction> stripMenuActions(const QString &language)
{
    constexpr char32_t eyeStruck = 0xe8f5; // Material Icons "visibility_off"
    std::vector<SheetAction> actions;
    actions.push_back(sheetRow(terminal::CT::of(language).t(QStringLiteral("suggestionsHideSession")),
                               QStringLiteral("hide"), QStringLiteral("strip-hide"), kit::AnyIcon::Source(eyeStruck)));
    return actions;
}

// After "New window in session": the first tab of the same tmux session that shows up within
// 10 s is brought in. The watch outlives the page; without it, it only ends.
void showNewTmuxWindow(TerminalPage &page, app::SessionTabs &tabs, const app::TerminalTab &tab)
{
    std::vector<const app::TerminalTab *> before;
    for (const auto &open : tabs.tabs()) before.push_back(open.get());
    const std::shared_ptr<vault::Host> host = tab.host;
    const std::optional<QString> kept = tab.keptSession;
    auto *watch = new QObject(&tabs.tabsNotifier());
    QTimer::singleShot(std::chrono::seconds(10), watch, [watch] { watch->deleteLater(); });
    QPointer<TerminalPage> self(&page);
    QObject::connect(&tabs.tabsNotifier(), &app::Notifier::changed, watch, [&tabs, watch, before, host, kept, self] {
        for (const auto &open : tabs.tabs()) {
            app::TerminalTab *candidate = open.get();
            if (std::find(before.begin(), before.end(), candidate) != before.end()) continue;
            if (!candidate->hasTmuxLink || candidate->host != host || candidate->keptSession != kept) continue;
            if (candidate->panes.empty()) continue;
            watch->deleteLater();
            QObject::disconnect(&tabs.tabsNotifier(), nullptr, watch, nullptr);
            if (self) self->switchTo(*candidate, true);
            return;
        }
    });
}

} // namespace

QCoro::Task<void> showSessionMenu(TerminalPage &page)
{
    app::TerminalPane *pane = page.pane();
    if (!pane) co_return;
    QPointer<TerminalPage> self(&page);
    const QString lang = page.language();
    app::Openers &openers = page.services();
    terminal::TerminalSession &session = pane->session();
    const app::KeepChoice keep = openers.keepChoice(&page.tab());
    // While shared: stop, copy the link and manage, under a line of who is in.
    const std::shared_ptr<::sharing::ShareHost> share = menuShare(session);
    std::vector<SheetAction> shared;
    QString sharedLine;
    if (share) {
        const int n = ::sharing::guestsInsideCount(*share);
        sharedLine = n == 0 ? menuText(lang, "sharedNone")
            : n == 1        ? menuText(lang, "sharedOne")
                            : menuText(lang, "sharedMany", {{QStringLiteral("n"), QString::number(n)}});
        shared.push_back(menuEntry(lang, SessionCommand::shareStop));
        shared.push_back(menuEntry(lang, SessionCommand::shareCopy));
        shared.push_back(menuEntry(lang, SessionCommand::shareManage));
    }
    std::vector<SheetAction> agent;
    if (::agents::AgentsHub *hub = ::agents::AgentsHub::of(page.services().get<app::SessionTabs>());
        hub && hub->entryOf(&session))
        agent.push_back(menuEntry(lang, SessionCommand::agent));
    std::vector<SheetAction> work;
    work.push_back(menuEntry(lang, SessionCommand::reconnect));
    if (keep == app::KeepChoice::offer) work.push_back(menuEntry(lang, SessionCommand::keep));
    work.push_back(menuEntry(lang, SessionCommand::search));
    if (auto *model = ::assistant::completionOf(session))
        work.push_back(menuEntry(lang, SessionCommand::suggestions, false, menuSuggestionsOn(*model)));
    std::vector<SheetAction> last;
    if (pane->host() && !share && sharing::phoneSharing().filled())
        last.push_back(menuEntry(lang, SessionCommand::share));
    last.push_back(menuEntry(lang, SessionCommand::more));
    std::vector<SheetAction> actions = menuGroups({{sharedLine, std::move(shared)},
                                                   {QString(), std::move(agent)},
                                                   {QString(), std::move(work)},
                                                   {QString(), std::move(last)}});
    // The message line tells how the session is kept.
    QString message;
    const app::AlertTexts alerts(lang);
    if (keep == app::KeepChoice::kept) message = alerts.t(QStringLiteral("keptMark"));
    else if (keep == app::KeepChoice::moving) message = alerts.t(QStringLiteral("keeping"));
    else if (keep == app::KeepChoice::ownTmux) message = alerts.t(QStringLiteral("ownTmuxShort"));
    const QVariant chosen = co_await PhoneDialogs::chooseAction(&page, std::move(actions), QString(), message);
    if (!self || !chosen.isValid() || !self->tabAlive()) co_return;
    const auto id = SessionCommand(chosen.toInt());
    if (id == SessionCommand::more) {
        co_await showMoreMenu(*self);
        co_return;
    }
    co_await runSessionEntry(*self, id);
}

QCoro::Task<void> showStripMenu(TerminalPage &page)
{
    app::TerminalPane *pane = page.pane();
    if (!pane || !::assistant::completionOf(pane->session())) co_return;
    QPointer<TerminalPage> self(&page);
    std::vector<SheetAction> actions = stripMenuActions(page.language());
    const QString title;
    const QVariant chosen = co_await PhoneDialogs::chooseAction(&page, std::move(actions), title);
    // The sheet holds one row: any choice is it.
    if (!self || !chosen.isValid() || !self->tabAlive() || !self->pane()) co_return;
    if (auto *model = ::assistant::completionOf(self->pane()->session())) {
        model->setSessionOn(false);
        Haptic::light();
    }
}

QCoro::Task<void> showMoreMenu(TerminalPage &page)
{
    app::TerminalPane *pane = page.pane();
    if (!pane) co_return;
    QPointer<TerminalPage> self(&page);
    const QString lang = page.language();
    app::SessionTabs &tabs = page.services();
    app::TabLayouts &layouts = page.services();
    app::Openers &openers = page.services();
    app::TerminalTab &tab = page.tab();
    terminal::TerminalSession &session = pane->session();
    std::vector<SheetAction> sessionGroup{menuEntry(lang, SessionCommand::rename)};
    if (openers.keepChoice(&tab) == app::KeepChoice::kept)
        sessionGroup.push_back(menuEntry(lang, SessionCommand::tmuxWindow));
    if (auto *saving = workgroupSaving().get(); saving && saving->offered(page))
        sessionGroup.push_back(menuEntry(lang, SessionCommand::saveWorkgroup));
    std::vector<SheetAction> several{menuEntry(lang, SessionCommand::broadcast)};
    if (PaneStrip::showsPaneStrip(tabs, layouts, tab))
        several.push_back(menuEntry(lang, SessionCommand::typingAll, tab.scope().on));
    std::vector<SheetAction> record;
    if (app::paneRecording().filled()) record.push_back(menuEntry(lang, SessionCommand::record, session.recording()));
    record.push_back(menuEntry(lang, SessionCommand::hide, false, session.hideSensitive()));
    if (auto *hideAlways = app::hideAlwaysForServer().get(); pane->host() && hideAlways)
        if (const std::optional<bool> always = hideAlways->isOn(*pane))
            record.push_back(menuEntry(lang, SessionCommand::hideAlways, false, *always));
    std::vector<SheetAction> shell;
    if (session.hasShellIntegration()) {
        shell.push_back(menuEntry(lang, SessionCommand::prevPrompt));
        shell.push_back(menuEntry(lang, SessionCommand::nextPrompt));
        shell.push_back(menuEntry(lang, SessionCommand::lastCommand));
    }
    if (menuSsh(*pane)) {
        shell.push_back(menuEntry(lang, SessionCommand::shellIntegration));
        shell.push_back(menuEntry(lang, SessionCommand::importHistory));
        if (app::paneConnectionDetails().filled()) shell.push_back(menuEntry(lang, SessionCommand::details));
    }
    std::vector<SheetAction> actions = menuGroups({{menuText(lang, "session"), std::move(sessionGroup)},
                                                   {menuText(lang, "several"), std::move(several)},
                                                   {menuText(lang, "recordShare"), std::move(record)},
                                                   {menuText(lang, "shell"), std::move(shell)}});
    const QVariant chosen = co_await PhoneDialogs::chooseAction(&page, std::move(actions));
    if (!self || !chosen.isValid() || !self->tabAlive()) co_return;
    const auto id = SessionCommand(chosen.toInt());
    co_await runSessionEntry(*self, id);
}

QCoro::Task<void> runSessionEntry(TerminalPage &page, SessionCommand command)
{
    app::TerminalPane *pane = page.pane();
    if (!pane) co_return;
    QPointer<TerminalPage> self(&page);
    const QString lang = page.language();
    app::SessionTabs &tabs = page.services();
    app::Openers &openers = page.services();
    app::TerminalTab &tab = page.tab();
    terminal::TerminalSession &session = pane->session();
    switch (command) {
    case SessionCommand::more:
        break;
    case SessionCommand::reconnect:
        openers.reconnect(&tab, pane);
        break;
    case SessionCommand::keep:
        openers.keepSessionAsking(&tab);
        break;
    case SessionCommand::search:
        tab.findOpen = true;
        tabs.refresh();
        break;
    case SessionCommand::suggestions:
        if (auto *model = ::assistant::completionOf(session)) model->setSessionOn(!menuSuggestionsOn(*model));
        break;
    case SessionCommand::shareStop:
        if (const auto share = menuShare(session)) {
            auto stopping = share->stop();
            co_await stopping;
        }
        break;
    case SessionCommand::shareCopy:
        if (const auto share = menuShare(session)) {
            auto copying = ::sharing::copyShareLink(share);
            co_await copying;
            if (!self) co_return;
            ToastRequest request;
            request.text = menuText(lang, "linkCopied");
            PhoneToast::show(self, std::move(request));
        }
        break;
    case SessionCommand::agent: {
        ::agents::AgentsHub *hub = ::agents::AgentsHub::of(tabs);
        if (const ::agents::AgentEntry *entry = hub ? hub->entryOf(&session) : nullptr) {
            const ::agents::AgentEntry copy = *entry;
            PageOverview::of(page).openAgent(copy, false);
        }
        break;
    }
    case SessionCommand::share:
    case SessionCommand::shareManage:
        if (auto *sharing = sharing::phoneSharing().get()) {
            app::OpenVault &vault = page.services();
            sharing->share(&page, vault, session, pane->host() != nullptr);
        }
        break;
    case SessionCommand::rename: {
        const QString title = menuText(lang, "rename");
        const l10n::AppLocalizations names(lang);
        // The name it was opened with as a hint; the title it is shown under to start from.
        const QString placeholder = l10n::sessionNameIn(names, tab.openedName.isEmpty() ? tab.name : tab.openedName);
        const QString initial = app::shownTitle(tab, names);
        const QString accept = menuText(lang, "save");
        const std::optional<QString> text = co_await PhoneDialogs::askText(&page, title, placeholder, initial, accept);
        if (!self || !text || !self->tabAlive()) co_return;
        app::SessionTabs &list = self->services();
        list.renameTab(self->tab(), *text);
        list.refresh();
        break;
    }
    case SessionCommand::tmuxWindow:
        if (tab.hasTmuxLink) showNewTmuxWindow(page, tabs, tab);
        if (openers.newTmuxWindow(&tab)) Haptic::light();
        break;
    case SessionCommand::saveWorkgroup:
        if (auto *saving = workgroupSaving().get()) saving->save(page);
        break;
    case SessionCommand::broadcast: {
        auto showing = snippets::showBroadcastPhone(&page, page.services(), pane);
        co_await showing;
        break;
    }
    case SessionCommand::typingAll:
        co_await PaneStrip::toggleTypingToAll(&page, page.services(), &tab);
        break;
    case SessionCommand::record:
        if (auto *recording = app::paneRecording().get()) recording->record(tabs, *pane, !session.recording());
        break;
    case SessionCommand::hide:
        session.setHideSensitive(!session.hideSensitive());
        tabs.refresh();
        break;
    case SessionCommand::hideAlways: {
        if (auto *hideAlways = app::hideAlwaysForServer().get(); pane->host() && hideAlways)
            if (const std::optional<bool> always = hideAlways->isOn(*pane)) hideAlways->set(*pane, !*always);
        tabs.refresh();
        break;
    }
    case SessionCommand::prevPrompt:
    case SessionCommand::nextPrompt:
        session.jumpToPrompt(command == SessionCommand::nextPrompt);
        break;
    case SessionCommand::lastCommand: {
        if (const auto row = app::lastPromptRow(session.renderer().marks()))
            co_await showPaneCommandSheet(&page, tabs, *pane, *row);
        break;
    }
    case SessionCommand::shellIntegration:
        co_await openShellIntegrationSheet(&page, tabs, *pane);
        break;
    case SessionCommand::importHistory: {
        app::HistoryAdd add = app::commandHistoryAdder(page.services());
        auto importing = importShellHistoryPhone(&page, openers, *pane, std::move(add));
        co_await importing;
        break;
    }
    case SessionCommand::details: {
        app::OpenVault &vault = page.services();
        if (auto *details = app::paneConnectionDetails().get()) details->showOnPhone(&page, vault, *pane);
        break;
    }
    }
}

} // namespace mobile::term
