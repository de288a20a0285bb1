#include "app/shell/ShellTexts.h"

#include "l10n/Plural.h"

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
    {"fingerprints", "Fingerprints", "Huellas", "Empreintes", "Impronte"},
    {"workgroups", "Workgroups", "Grupos de trabajo", "Groupes de travail", "Gruppi di lavoro"},
    {"trash", "Trash", "Papelera", "Corbeille", "Cestino"},
    {"commandHistory", "Command history", "Historial de comandos", "Historique des commandes", "Cronologia dei comandi"},
    {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
    {"connectionLog", "Connection log", "Registro de conexiones", "Journal des connexions", "Registro connessioni"},
    {"inbox", "Sent and received copies", "Copias enviadas y recibidas", "Copies envoyées et reçues", "Copie inviate e ricevute"},
    {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
    {"signIn", "Sign in", "Iniciar sesión", "Se connecter", "Accedi"},
    {"onlyHere.one", "{n} server only on this device", "{n} servidor solo en este dispositivo", "{n} serveur uniquement sur cet appareil", "{n} server solo su questo dispositivo"},
    {"onlyHere.other", "{n} servers only on this device", "{n} servidores solo en este dispositivo", "{n} serveurs uniquement sur cet appareil", "{n} server solo su questo dispositivo"},
    {"syncedNow", "Synced just now", "Sincronizado ahora mismo", "Synchronisé à l’instant", "Sincronizzato ora"},
    {"syncedMinutes", "Synced, {n} min ago", "Sincronizado, hace {n} min", "Synchronisé, il y a {n} min", "Sincronizzato, {n} min fa"},
    {"syncedHours", "Synced, {n} h ago", "Sincronizado, hace {n} h", "Synchronisé, il y a {n} h", "Sincronizzato, {n} h fa"},
    {"syncedDays", "Synced, {n} d ago", "Sincronizado, hace {n} d", "Synchronisé, il y a {n} j", "Sincronizzato, {n} g fa"},
    {"stateOff", "Sync is off", "Sincronización desactivada", "Synchronisation désactivée", "Sincronizzazione disattivata"},
    {"stateSyncing", "Syncing…", "Sincronizando…", "Synchronisation…", "Sincronizzazione…"},
    {"stateUpToDate", "Up to date", "Al día", "À jour", "Aggiornato"},
    {"stateAltered", "Vault changed elsewhere", "Bóveda modificada en otro lugar", "Coffre modifié ailleurs", "Cassaforte modificata altrove"},
    {"stateOffline", "Offline", "Sin conexión", "Hors ligne", "Offline"},
    {"stateFailed", "Sync failed", "La sincronización falló", "Échec de la synchronisation", "Sincronizzazione non riuscita"},
    {"stateSignedOut", "Signed out", "Sesión cerrada", "Déconnecté", "Disconnesso"},
    {"stateStartedOver", "Account started over", "La cuenta se reinició", "Compte recommencé", "Account ricominciato"},
    {"stateTeamTwoFactor", "Team needs two-step sign-in", "El equipo exige verificación en dos pasos", "L’équipe exige la double authentification", "Il team richiede la verifica in due passaggi"},
    {"conflicts.one", "{n} conflict", "{n} conflicto", "{n} conflit", "{n} conflitto"},
    {"conflicts.other", "{n} conflicts", "{n} conflictos", "{n} conflits", "{n} conflitti"},
    {"accountLabel", "Account", "Cuenta", "Compte", "Account"},
    {"updateReady", "Update ready", "Actualización lista", "Mise à jour prête", "Aggiornamento pronto"},
    {"team", "Team", "Team", "Team", "Team"},
    // The profile menu.
    {"unsupported", "This version is no longer supported. Please update to {version}.", "Esta versión ya no es compatible. Actualiza a {version}.", "Cette version n’est plus prise en charge. Veuillez passer à {version}.", "Questa versione non è più supportata. Aggiorna alla {version}."},
    {"account", "Account", "Cuenta", "Compte", "Account"},
    {"linkDevice", "Link a device", "Vincular un dispositivo", "Associer un appareil", "Collega un dispositivo"},
    {"syncNow", "Sync now", "Sincronizar ahora", "Synchroniser maintenant", "Sincronizza ora"},
    {"settings", "Settings", "Ajustes", "Réglages", "Impostazioni"},
    {"settingsWords", "theme appearance font terminal keyboard language security app lock pin", "tema apariencia fuente terminal teclado idioma seguridad bloqueo pin", "thème apparence police terminal clavier langue sécurité verrouillage code pin", "tema aspetto carattere terminale tastiera lingua sicurezza blocco pin"},
    {"lockWords", "security app lock pin", "seguridad bloqueo pin", "sécurité verrouillage code pin", "sicurezza blocco pin"},
    {"feedback", "Rate and send feedback", "Valorar y enviar comentarios", "Noter et envoyer un avis", "Valuta e invia un feedback"},
    {"signOut", "Sign out", "Cerrar sesión", "Se déconnecter", "Esci"},
    // The command palette.
    {"paletteHint", "Find a server, command or place", "Buscar un servidor, comando o sección", "Trouver un serveur, une commande ou une section", "Trova un server, un comando o una sezione"},
    {"nothingMatches", "Nothing matches.", "Sin resultados.", "Aucun résultat.", "Nessun risultato."},
    {"connectTo", "Connect to ", "Conectar con ", "Se connecter à ", "Connetti a "},
    {"runHere", "Run in this session", "Ejecutar en esta sesión", "Exécuter dans cette session", "Esegui in questa sessione"},
    {"pasteHere", "Paste in session", "Pegar en la sesión", "Coller dans la session", "Incolla nella sessione"},
    {"enableIntegration", "Enable shell integration", "Activar la integración del shell", "Activer l’intégration du shell", "Attiva l’integrazione della shell"},
    {"shellIntegration", "Shell integration", "Integración del shell", "Intégration du shell", "Integrazione della shell"},
    {"askCommand", "Ask for a command", "Pedir un comando", "Demander une commande", "Chiedi un comando"},
    {"inYourWords", "In your words, on this device", "Con tus palabras, en este dispositivo", "Avec vos mots, sur cet appareil", "Con parole tue, su questo dispositivo"},
    {"newLocal", "New local terminal", "Nuevo terminal local", "Nouveau terminal local", "Nuovo terminale locale"},
    {"thisMac", "This computer", "Este equipo", "Cet ordinateur", "Questo computer"},
    {"joinShared", "Join a shared session", "Unirse a una sesión compartida", "Rejoindre une session partagée", "Partecipa a una sessione condivisa"},
    {"pasteLink", "Code or link", "Código o enlace", "Code ou lien", "Codice o link"},
    {"broadcastTitle", "Send to several sessions", "Enviar a varias sesiones", "Envoyer à plusieurs sessions", "Invia a più sessioni"},
    {"broadcast", "Broadcast", "Difusión", "Diffusion", "Trasmissione"},
    {"multiRun", "Run on several servers", "Ejecutar en varios servidores", "Exécuter sur plusieurs serveurs", "Esegui su più server"},
    {"connectedOrNot", "Connected or not", "Conectados o no", "Connectés ou non", "Connessi o no"},
    {"checkSecurity", "Check security of ", "Comprobar la seguridad de ", "Vérifier la sécurité de ", "Controlla la sicurezza di "},
    {"noLogin", "No login needed", "Sin iniciar sesión", "Sans connexion", "Senza accesso"},
    {"goTo", "Go to", "Ir a", "Aller à", "Vai a"},
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"checkUpdates", "Check for updates", "Buscar actualizaciones", "Rechercher des mises à jour", "Controlla aggiornamenti"},
    {"ask", "Ask: ", "Preguntar: ", "Demander : ", "Chiedi: "},
    // Notices.
    {"signInTitle", "Sign in again", "Vuelve a iniciar sesión", "Reconnectez-vous", "Accedi di nuovo"},
    {"signInText", "Your account needs to be signed in again. Everything on this device is still here.", "Tu cuenta necesita volver a iniciar sesión. Todo lo que hay en este dispositivo sigue aquí.", "Votre compte doit être reconnecté. Tout ce qui se trouve sur cet appareil est toujours là.", "Il tuo account deve accedere di nuovo. Tutto ciò che è su questo dispositivo è ancora qui."},
    {"later", "Later", "Más tarde", "Plus tard", "Più tardi"},
    {"deviceAdded", "A new device was added to your account. If it was not you, change your vault password and remove the device.", "Se ha añadido un dispositivo nuevo a tu cuenta. Si no has sido tú, cambia la contraseña de la bóveda y elimina el dispositivo.", "Un nouvel appareil a été ajouté à votre compte. Si ce n’était pas vous, changez le mot de passe du coffre et supprimez l’appareil.", "Un nuovo dispositivo è stato aggiunto al tuo account. Se non sei stato tu, cambia la password della cassaforte e rimuovi il dispositivo."},
    {"newTabPage", "New tab", "Nueva pestaña", "Nouvel onglet", "Nuova scheda"},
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
