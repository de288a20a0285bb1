#include "app/shell/ShellTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace shell {

namespace {

// clang-format off
constexpr l10n::TextRow shellRows[] = {
    // The rail.
    {"findAnything", "Find anything", "Buscar cualquier cosa", "Tout rechercher", "Trova qualsiasi cosa"},
    {"vaults", "Vaults", "Bóvedas", "Coffres", "Cassaforti"},
    {"activity", "Activity", "Actividad", "Activité", "Attività"},
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"keys", "Keys", "Claves", "Clés", "Chiavi"},
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    {"tunnels", "Tunnels", "Túneles", "Tunnels", "Tunnel"},
    l10n::rowOf("fingerprints", l10n::shared::fingerprints),
    {"workgroups", "Workgroups", "Grupos de trabajo", "Groupes de travail", "Gruppi di lavoro"},
    {"trash", "Trash", "Papelera", "Corbeille", "Cestino"},
    l10n::rowOf("commandHistory", l10n::shared::commandHistory),
    {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
    l10n::rowOf("connectionLog", l10n::shared::connectionLog),
    l10n::rowOf("inbox", l10n::shared::inbox),
    {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
    {"signIn", "Sign in", "Iniciar sesión", "Se connecter", "Accedi"},
    l10n::rowOf("onlyHere.one", l10n::shared::nServerOnlyOn),
    l10n::rowOf("onlyHere.other", l10n::shared::nServersOnlyOn),
    l10n::rowOf("syncedNow", l10n::shared::syncedNow),
    l10n::rowOf("syncedMinutes", l10n::shared::syncedMinutes),
    l10n::rowOf("syncedHours", l10n::shared::syncedHours),
    l10n::rowOf("syncedDays", l10n::shared::syncedDays),
    {"stateOff", "Sync is off", "Sincronización desactivada", "Synchronisation désactivée", "Sincronizzazione disattivata"},
    {"stateSyncing", "Syncing…", "Sincronizando…", "Synchronisation…", "Sincronizzazione…"},
    {"stateUpToDate", "Up to date", "Al día", "À jour", "Aggiornato"},
    l10n::rowOf("stateAltered", l10n::shared::stateAltered),
    {"stateOffline", "Offline", "Sin conexión", "Hors ligne", "Offline"},
    {"stateFailed", "Sync failed", "La sincronización falló", "Échec de la synchronisation", "Sincronizzazione non riuscita"},
    {"stateSignedOut", "Signed out", "Sesión cerrada", "Déconnecté", "Disconnesso"},
    l10n::rowOf("stateStartedOver", l10n::shared::stateStartedOver),
    l10n::rowOf("stateTeamTwoFactor", l10n::shared::stateTeamTwoFactor),
    l10n::rowOf("conflicts.one", l10n::shared::nConflict),
    l10n::rowOf("conflicts.other", l10n::shared::nConflicts),
    {"accountLabel", "Account", "Cuenta", "Compte", "Account"},
    {"updateReady", "Update ready", "Actualización lista", "Mise à jour prête", "Aggiornamento pronto"},
    {"team", "Team", "Team", "Team", "Team"},
    // The profile menu.
    {"unsupported", "This version is no longer supported. Please update to {version}.", "Esta versión ya no es compatible. Actualiza a {version}.", "Cette version n’est plus prise en charge. Veuillez passer à {version}.", "Questa versione non è più supportata. Aggiorna alla {version}."},
    {"account", "Account", "Cuenta", "Compte", "Account"},
    l10n::rowOf("linkDevice", l10n::shared::linkDevice),
    {"syncNow", "Sync now", "Sincronizar ahora", "Synchroniser maintenant", "Sincronizza ora"},
    {"settings", "Settings", "Ajustes", "Réglages", "Impostazioni"},
    {"settingsWords", "theme appearance font terminal keyboard language security app lock pin", "tema apariencia fuente terminal teclado idioma seguridad bloqueo pin", "thème apparence police terminal clavier langue sécurité verrouillage code pin", "tema aspetto carattere terminale tastiera lingua sicurezza blocco pin"},
    {"lockWords", "security app lock pin", "seguridad bloqueo pin", "sécurité verrouillage code pin", "sicurezza blocco pin"},
    l10n::rowOf("feedback", l10n::shared::feedback),
    {"signOut", "Sign out", "Cerrar sesión", "Se déconnecter", "Esci"},
    // The command palette.
    {"paletteHint", "Find a server, command or place", "Buscar un servidor, comando o sección", "Trouver un serveur, une commande ou une section", "Trova un server, un comando o una sezione"},
    l10n::rowOf("nothingMatches", l10n::shared::nothingMatches),
    {"connectTo", "Connect to ", "Conectar con ", "Se connecter à ", "Connetti a "},
    {"runHere", "Run in this session", "Ejecutar en esta sesión", "Exécuter dans cette session", "Esegui in questa sessione"},
    {"pasteHere", "Paste in session", "Pegar en la sesión", "Coller dans la session", "Incolla nella sessione"},
    l10n::rowOf("enableIntegration", l10n::shared::setupTitle),
    l10n::rowOf("shellIntegration", l10n::shared::sheetTitle),
    l10n::rowOf("askCommand", l10n::shared::askCommand),
    l10n::rowOf("inYourWords", l10n::shared::inYourWords),
    l10n::rowOf("newLocal", l10n::shared::newLocal),
    l10n::rowOf("thisMac", l10n::shared::thisComputer),
    l10n::rowOf("joinShared", l10n::shared::joinShared),
    l10n::rowOf("pasteLink", l10n::shared::pasteLink),
    l10n::rowOf("broadcastTitle", l10n::shared::broadcastTitle),
    {"broadcast", "Broadcast", "Difusión", "Diffusion", "Trasmissione"},
    l10n::rowOf("multiRun", l10n::shared::multiRun),
    {"connectedOrNot", "Connected or not", "Conectados o no", "Connectés ou non", "Connessi o no"},
    {"checkSecurity", "Check security of ", "Comprobar la seguridad de ", "Vérifier la sécurité de ", "Controlla la sicurezza di "},
    {"noLogin", "No login needed", "Sin iniciar sesión", "Sans connexion", "Senza accesso"},
    {"goTo", "Go to", "Ir a", "Aller à", "Vai a"},
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    l10n::rowOf("checkUpdates", l10n::shared::checkUpdates),
    {"ask", "Ask: ", "Preguntar: ", "Demander : ", "Chiedi: "},
    // Notices.
    l10n::rowOf("signInTitle", l10n::shared::signInTitle),
    l10n::rowOf("signInText", l10n::shared::signInText),
    {"later", "Later", "Más tarde", "Plus tard", "Più tardi"},
    l10n::rowOf("deviceAdded", l10n::shared::deviceAdded),
    {"agents", "Agents", "Agentes", "Agents", "Agenti"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(shellRows);
    return texts;
}

} // namespace

ShellTexts::ShellTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString ShellTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

QString ShellTexts::count(const QString &key, int n) const
{
    const bool one = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One;
    return table().text(_language, key + (one ? QStringLiteral(".one") : QStringLiteral(".other")),
                        {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace shell
