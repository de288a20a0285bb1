#include "mobile/terminal/SessionMenus.h"
#include "app/agents/AgentsHub.h"
#include "app/sharing/ShareDialogs.h"
#include "app/sharing/ShareViews.h"
#include "data/sharing/ShareHost.h"
#include "mobile/agents/AgentsMobile.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/snippets/BroadcastSheet.h"

#include "app/agents/PaneSuggestions.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/alerts/AlertTexts.h"
#include "app/sessions/tmux/KeptText.h"
#include "app/workspace/TabMenuHooks.h"
#include "data/DevicePrefs.h"
#include "data/vault/Host.h"
#include "l10n/TextTable.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/sessions/PhoneOpeners.h"
#include "mobile/sharing/PhoneSharing.h"
#include "mobile/shell/NoticePage.h"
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

namespace mobile::term {

namespace {

// clang-format off
constexpr l10n::TextRow menuRows[] = {
    {"reconnect", "Reconnect", "Reconectar", "Reconnecter", "Riconnetti"},
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    {"suggestions", "Suggestions", "Sugerencias", "Suggestions", "Suggerimenti"},
    {"share", "Share session", "Compartir sesión", "Partager la session", "Condividi sessione"},
    {"shareStop", "Stop sharing", "Dejar de compartir", "Arrêter le partage", "Interrompi condivisione"},
    {"shareCopy", "Copy link", "Copiar enlace", "Copier le lien", "Copia link"},
    {"shareManage", "Manage", "Gestionar", "Gérer", "Gestisci"},
    {"sharedNone", "Shared: no guests yet", "Compartida: aún sin invitados", "Partagée : pas encore d'invités", "Condivisa: ancora nessun ospite"},
    {"sharedOne", "Shared with 1 person", "Compartida con 1 persona", "Partagée avec 1 personne", "Condivisa con 1 persona"},
    {"sharedMany", "Shared with {n} people", "Compartida con {n} personas", "Partagée avec {n} personnes", "Condivisa con {n} persone"},
    {"linkCopied", "Link copied", "Enlace copiado", "Lien copié", "Link copiato"},
    {"agent", "Agents", "Agentes", "Agents", "Agenti"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"session", "Session", "Sesión", "Session", "Sessione"},
    {"rename", "Rename session", "Renombrar sesión", "Renommer la session", "Rinomina sessione"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"newWindow", "New window in session", "Nueva ventana en la sesión", "Nouvelle fenêtre dans la session", "Nuova finestra nella sessione"},
    {"saveWorkgroup", "Save workgroup", "Guardar grupo de trabajo", "Enregistrer le groupe de travail", "Salva gruppo di lavoro"},
    {"several", "Several sessions", "Varias sesiones", "Plusieurs sessions", "Più sessioni"},
    {"broadcast", "Send to several sessions", "Enviar a varias sesiones", "Envoyer à plusieurs sessions", "Invia a più sessioni"},
    {"typeToAll", "Type to all", "Escribir a todas", "Saisir vers toutes", "Scrivi a tutte"},
    {"stopTypingToAll", "Stop typing to all", "Dejar de escribir a todas", "Arrêter la saisie vers toutes", "Smetti di scrivere a tutte"},
    {"recordShare", "Record and share", "Grabar y compartir", "Enregistrer et partager", "Registra e condividi"},
    {"startRecording", "Start recording", "Empezar a grabar", "Démarrer l'enregistrement", "Avvia registrazione"},
    {"stopRecording", "Stop recording", "Detener la grabación", "Arrêter l'enregistrement", "Ferma registrazione"},
    {"hide", "Hide sensitive data", "Ocultar datos sensibles", "Masquer les données sensibles", "Nascondi dati sensibili"},
    {"hideAlways", "Always for this server", "Siempre para este servidor", "Toujours pour ce serveur", "Sempre per questo server"},
    {"shell", "Shell", "Shell", "Shell", "Shell"},
    {"prevPrompt", "Previous command", "Comando anterior", "Commande précédente", "Comando precedente"},
    {"nextPrompt", "Next command", "Comando siguiente", "Commande suivante", "Comando successivo"},
    {"lastCommand", "Last command", "Último comando", "Dernière commande", "Ultimo comando"},
    {"shellIntegration", "Shell integration", "Integración con el shell", "Intégration du shell", "Integrazione con la shell"},
    {"importHistory", "Import shell history", "Importar historial del shell", "Importer l'historique du shell", "Importa cronologia della shell"},
    {"details", "Connection details", "Detalles de la conexión", "Détails de la connexion", "Dettagli connessione"},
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

SheetAction menuEntry(QString label, const char *value, const char *key, bool checked = false)
{
    SheetAction action;
    action.label = std::move(label);
    action.value = QString::fromLatin1(value);
    action.key = QString::fromLatin1(key);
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

void menuUnavailable(TerminalPage &page, const char *key)
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(page.pushContext()))
        navigator->push(NoticePage::unavailable(menuText(page.language(), key), page.language()));
}

// The strip menu's one entry, with an eye struck through.
std::vector<SheetAction> stripMenuActions(const QString &language)
{
    constexpr char32_t eyeStruck = 0xe8f5; // Material Icons "visibility_off"
    std::vector<SheetAction> actions;
    actions.push_back(sheetRow(terminal::CT::of(language).t(QStringLiteral("suggestionsHideSession")),
                               QStringLiteral("hide"), QStringLiteral("strip-hide"), kit::AnyIcon::Source(eyeStruck)));
    return actions;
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
        shared.push_back(menuEntry(menuText(lang, "shareStop"), "share-stop", "menu-share-stop"));
        shared.push_back(menuEntry(menuText(lang, "shareCopy"), "share-copy", "menu-share-copy"));
        shared.push_back(menuEntry(menuText(lang, "shareManage"), "share", "menu-share"));
    }
    std::vector<SheetAction> agent;
    if (::agents::AgentsHub *hub = ::agents::AgentsHub::of(page.services().get<app::SessionTabs>());
        hub && hub->entryOf(&session))
        agent.push_back(menuEntry(menuText(lang, "agent"), "agent", "menu-agent"));
    std::vector<SheetAction> work;
    work.push_back(menuEntry(menuText(lang, "reconnect"), "reconnect", "menu-reconnect"));
    if (keep == app::KeepChoice::offer)
        work.push_back(menuEntry(app::AlertTexts(lang).t(QStringLiteral("keepThis")), "keep", "menu-keep"));
    work.push_back(menuEntry(menuText(lang, "search"), "search", "menu-search"));
    if (auto *model = ::agents::completionOf(session))
        work.push_back(
            menuEntry(menuText(lang, "suggestions"), "suggestions", "menu-suggestions", menuSuggestionsOn(*model)));
    std::vector<SheetAction> last;
    if (pane->host() && !share && sharing::phoneSharing().filled())
        last.push_back(menuEntry(menuText(lang, "share"), "share", "menu-share"));
    last.push_back(menuEntry(menuText(lang, "more"), "more", "menu-more"));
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
    const QString value = chosen.toString();
    if (value == QLatin1String("more")) {
        co_await showMoreMenu(*self);
        co_return;
    }
    co_await runSessionEntry(*self, value);
}

QCoro::Task<void> showStripMenu(TerminalPage &page)
{
    app::TerminalPane *pane = page.pane();
    if (!pane || !::agents::completionOf(pane->session())) co_return;
    QPointer<TerminalPage> self(&page);
    std::vector<SheetAction> actions = stripMenuActions(page.language());
    const QString title;
    const QVariant chosen = co_await PhoneDialogs::chooseAction(&page, std::move(actions), title);
    if (!self || chosen.toString() != QLatin1String("hide") || !self->tabAlive() || !self->pane()) co_return;
    if (auto *model = ::agents::completionOf(self->pane()->session())) {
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
    std::vector<SheetAction> sessionGroup{menuEntry(menuText(lang, "rename"), "rename", "menu-rename")};
    if (openers.keepChoice(&tab) == app::KeepChoice::kept)
        sessionGroup.push_back(menuEntry(menuText(lang, "newWindow"), "tmux-window", "menu-new-window"));
    if (auto *saving = workgroupSaving().get(); saving && saving->offered(page))
        sessionGroup.push_back(menuEntry(menuText(lang, "saveWorkgroup"), "save-workgroup", "menu-save-workgroup"));
    std::vector<SheetAction> several{menuEntry(menuText(lang, "broadcast"), "broadcast", "menu-broadcast")};
    if (PaneStrip::showsPaneStrip(tabs, layouts, tab))
        several.push_back(menuEntry(menuText(lang, tab.scope().on ? "stopTypingToAll" : "typeToAll"), "typing-all",
                                    "menu-typing-all"));
    std::vector<SheetAction> record;
    const auto &hooks = workspace::tabMenuHooks();
    if (hooks.recording)
        record.push_back(menuEntry(menuText(lang, session.recording() ? "stopRecording" : "startRecording"), "record",
                                   "menu-record"));
    record.push_back(menuEntry(menuText(lang, "hide"), "hide", "menu-hide", session.hideSensitive()));
    if (pane->host() && hooks.hideAlways && hooks.setHideAlways)
        if (const std::optional<bool> always = hooks.hideAlways(*pane))
            record.push_back(menuEntry(menuText(lang, "hideAlways"), "hide-always", "menu-hide-always", *always));
    std::vector<SheetAction> shell;
    if (session.hasShellIntegration()) {
        shell.push_back(menuEntry(menuText(lang, "prevPrompt"), "prev-prompt", "menu-prev-prompt"));
        shell.push_back(menuEntry(menuText(lang, "nextPrompt"), "next-prompt", "menu-next-prompt"));
        shell.push_back(menuEntry(menuText(lang, "lastCommand"), "last-command", "menu-last-command"));
    }
    if (menuSsh(*pane)) {
        shell.push_back(menuEntry(menuText(lang, "shellIntegration"), "shell-integration", "menu-shell-integration"));
        shell.push_back(menuEntry(menuText(lang, "importHistory"), "import-history", "menu-import-history"));
        shell.push_back(menuEntry(menuText(lang, "details"), "details", "menu-details"));
    }
    std::vector<SheetAction> actions = menuGroups({{menuText(lang, "session"), std::move(sessionGroup)},
                                                   {menuText(lang, "several"), std::move(several)},
                                                   {menuText(lang, "recordShare"), std::move(record)},
                                                   {menuText(lang, "shell"), std::move(shell)}});
    const QVariant chosen = co_await PhoneDialogs::chooseAction(&page, std::move(actions));
    if (!self || !chosen.isValid() || !self->tabAlive()) co_return;
    co_await runSessionEntry(*self, chosen.toString());
}

QCoro::Task<void> runSessionEntry(TerminalPage &page, QString value)
{
    app::TerminalPane *pane = page.pane();
    if (!pane) co_return;
    QPointer<TerminalPage> self(&page);
    const QString lang = page.language();
    app::SessionTabs &tabs = page.services();
    app::Openers &openers = page.services();
    app::TerminalTab &tab = page.tab();
    terminal::TerminalSession &session = pane->session();
    if (value == QLatin1String("reconnect")) {
        openers.reconnect(&tab, pane);
    } else if (value == QLatin1String("keep")) {
        openers.keepSessionAsking(&tab);
    } else if (value == QLatin1String("search")) {
        tab.findOpen = true;
        tabs.refresh();
    } else if (value == QLatin1String("suggestions")) {
        if (auto *model = ::agents::completionOf(session)) model->setSessionOn(!menuSuggestionsOn(*model));
    } else if (value == QLatin1String("share-stop")) {
        if (const auto share = menuShare(session)) {
            auto stopping = share->stop();
            co_await stopping;
        }
    } else if (value == QLatin1String("share-copy")) {
        if (const auto share = menuShare(session)) {
            auto copying = ::sharing::copyShareLink(share);
            co_await copying;
            if (!self) co_return;
            ToastRequest request;
            request.text = menuText(lang, "linkCopied");
            PhoneToast::show(self, std::move(request));
        }
    } else if (value == QLatin1String("agent")) {
        ::agents::AgentsHub *hub = ::agents::AgentsHub::of(tabs);
        if (const ::agents::AgentEntry *entry = hub ? hub->entryOf(&session) : nullptr) {
            const ::agents::AgentEntry copy = *entry;
            PageOverview::of(page).openAgent(copy, false);
        }
    } else if (value == QLatin1String("share")) {
        if (auto *sharing = sharing::phoneSharing().get()) {
            app::OpenVault &vault = page.services();
            sharing->share(&page, vault, session, pane->host() != nullptr);
        }
    } else if (value == QLatin1String("rename")) {
        const QString title = menuText(lang, "rename");
        const QString placeholder = tab.name;
        const QString initial = tab.name;
        const QString accept = menuText(lang, "save");
        const std::optional<QString> text = co_await PhoneDialogs::askText(&page, title, placeholder, initial, accept);
        if (!self || !text || !self->tabAlive()) co_return;
        self->tab().rename(*text);
        app::SessionTabs &list = self->services();
        list.refresh();
    } else if (value == QLatin1String("tmux-window")) {
        if (openers.newTmuxWindow(&tab)) Haptic::light();
    } else if (value == QLatin1String("save-workgroup")) {
        if (auto *saving = workgroupSaving().get()) saving->save(page);
    } else if (value == QLatin1String("broadcast")) {
        auto showing = snippets::showBroadcastPhone(&page, page.services(), pane);
        co_await showing;
    } else if (value == QLatin1String("typing-all")) {
        co_await PaneStrip::toggleTypingToAll(&page, page.services(), &tab);
    } else if (value == QLatin1String("record")) {
        if (const auto &rec = workspace::tabMenuHooks().recording) rec(tabs, *pane, !session.recording());
    } else if (value == QLatin1String("hide")) {
        session.setHideSensitive(!session.hideSensitive());
        tabs.refresh();
    } else if (value == QLatin1String("hide-always")) {
        const auto &hooks = workspace::tabMenuHooks();
        if (pane->host() && hooks.hideAlways && hooks.setHideAlways)
            if (const std::optional<bool> always = hooks.hideAlways(*pane)) hooks.setHideAlways(*pane, !*always);
        tabs.refresh();
    } else if (value == QLatin1String("prev-prompt") || value == QLatin1String("next-prompt")) {
        session.jumpToPrompt(value == QLatin1String("next-prompt"));
    } else if (value == QLatin1String("last-command")) {
        const auto &marks = session.renderer().marks();
        if (!marks.empty()) co_await showPaneCommandSheet(&page, tabs, *pane, marks.back().row);
    } else if (value == QLatin1String("shell-integration")) {
        co_await openShellIntegrationSheet(&page, tabs, *pane);
    } else if (value == QLatin1String("import-history")) {
        app::HistoryAdd add = app::commandHistoryAdder(page.services());
        auto importing = importShellHistoryPhone(&page, openers, *pane, std::move(add));
        co_await importing;
    } else if (value == QLatin1String("details")) {
        app::OpenVault &vault = page.services();
        if (const auto &details = workspace::tabMenuHooks().connectionDetails) details(&page, vault, *pane);
        else menuUnavailable(page, "details");
    }
}

} // namespace mobile::term
