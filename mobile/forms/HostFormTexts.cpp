#include "mobile/forms/HostFormTexts.h"
#include "l10n/gen/Shared.h"

#include <span>

namespace mobile::forms {

namespace {

// clang-format off
constexpr l10n::TextRow kRows[] = {
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"editServer", "Edit server", "Editar servidor", "Modifier le serveur", "Modifica server"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    l10n::rowOf("serialNote", l10n::shared::serialNoPort),
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"addressHint", "IP or hostname", "IP o nombre de host", "IP ou nom d’hôte", "IP o nome host"},
    {"system", "System", "Sistema", "Système", "Sistema"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    {"group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"tags", "Tags", "Etiquetas", "Tags", "Tag"},
    l10n::rowOf("tagsHint", l10n::shared::tagsHint),
    {"port", "Port", "Puerto", "Port", "Porta"},
    l10n::rowOf("fromGroup", l10n::shared::fromGroup),
    {"fromGroupNamed", "From group {group}", "Del grupo {group}", "Du groupe {group}", "Dal gruppo {group}"},
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"savedLogin", "Saved login", "Acceso guardado", "Identifiant enregistré", "Accesso salvato"},
    {"key", "Key", "Clave", "Clé", "Chiave"},
    {"typedHere", "Typed here", "Escrito aquí", "Saisi ici", "Scritto qui"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    l10n::rowOf("savedLoginNote", l10n::shared::savedLoginNote),
    l10n::rowOf("telnetLoginNote", l10n::shared::telnetLoginNote),
    l10n::rowOf("vaultLoginNote", l10n::shared::vaultNote),
    {"connection", "Connection", "Conexión", "Connexion", "Connessione"},
    {"protocol", "Protocol", "Protocolo", "Protocole", "Protocollo"},
    {"ssh", "SSH", "SSH", "SSH", "SSH"},
    {"telnet", "Telnet", "Telnet", "Telnet", "Telnet"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    l10n::rowOf("telnetWarning", l10n::shared::telnetNote),
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    l10n::rowOf("moshNote", l10n::shared::moshNote),
    l10n::rowOf("moshCommand", l10n::shared::moshCommand),
    {"localEcho", "Local echo", "Eco local", "Écho local", "Eco locale"},
    l10n::rowOf("predictAdaptive", l10n::shared::moshAdaptive),
    {"predictAlways", "Always", "Siempre", "Toujours", "Sempre"},
    {"predictNever", "Never", "Nunca", "Jamais", "Mai"},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    l10n::rowOf("keepaliveNote", l10n::shared::keepaliveNote),
    l10n::rowOf("autoCommands", l10n::shared::autoCommands),
    l10n::rowOf("autoCommandsNote", l10n::shared::autoCommandsDetail),
    {"login", "Login", "Acceso", "Connexion", "Accesso"},
    {"rootNote", "Offered when su asks for the root password. It is typed only when you tap it.", "Se ofrece cuando su pide la contraseña de root. Solo se escribe cuando lo tocas.", "Proposé quand su demande le mot de passe root. Il n’est saisi que quand vous le touchez.", "Proposta quando su chiede la password di root. Viene scritta solo quando la tocchi."},
    l10n::rowOf("agentNote", l10n::shared::agentNote),
    l10n::rowOf("rootPassword", l10n::shared::rootPassword),
    l10n::rowOf("agentForwarding", l10n::shared::agentForwarding),
    l10n::rowOf("network", l10n::shared::network),
    l10n::rowOf("jumpServers", l10n::shared::jumpServers),
    {"proxy", "Proxy", "Proxy", "Proxy", "Proxy"},
    l10n::rowOf("direct", l10n::shared::directConnection),
    {"terminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    l10n::rowOf("moshUtf8Note", l10n::shared::charsetMoshNote),
    l10n::rowOf("ctrlHNote", l10n::shared::backspaceDetail),
    {"theme", "Theme", "Tema", "Thème", "Tema"},
    {"appTheme", "App theme", "Tema de la app", "Thème de l’app", "Tema dell’app"},
    {"themeNote", "Terminal colours for this server only.", "Colores del terminal solo para este servidor.", "Couleurs du terminal pour ce serveur seulement.", "Colori del terminale solo per questo server."},
    l10n::rowOf("backspace", l10n::shared::backspace),
    l10n::rowOf("charset", l10n::shared::charset),
    l10n::rowOf("charsetNote", l10n::shared::charsetNote),
    {"atStartup", "At startup", "Al iniciar", "Au démarrage", "All’avvio"},
    l10n::rowOf("agentStartNote", l10n::shared::codeAgentNote),
    l10n::rowOf("startup", l10n::shared::startupCommand),
    {"startupNote", "A saved command that runs once when the session connects.", "Un comando guardado que se ejecuta una vez al conectar la sesión.", "Une commande enregistrée qui s’exécute une fois à la connexion de la session.", "Un comando salvato che viene eseguito una volta quando la sessione si connette."},
    l10n::rowOf("envVars", l10n::shared::envVars),
    {"codeAgent", "Agent", "Agente", "Agent", "Agente"},
    {"folder", "Folder", "Carpeta", "Dossier", "Cartella"},
    {"homeFolder", "Home folder", "Carpeta personal", "Dossier personnel", "Cartella home"},
    l10n::rowOf("organization", l10n::shared::organization),
    {"environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"vault", "Vault", "Bóveda", "Coffre", "Vault"},
    l10n::rowOf("deleteServer", l10n::shared::deleteServer),
    l10n::rowOf("deleteMessage", l10n::shared::deleteServerText),
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    l10n::rowOf("share", l10n::shared::share),
    l10n::rowOf("portProblem", l10n::shared::portRange),
    {"addressProblem", "Required", "Obligatoria", "Obligatoire", "Obbligatorio"},
    l10n::rowOf("unsaved", l10n::shared::unsavedText),
    {"discard", "Discard changes", "Descartar cambios", "Abandonner les modifications", "Scarta le modifiche"},
    l10n::rowOf("couldNotCheck", l10n::shared::couldNotCheck),
    {"noIssues", "No issues", "Sin problemas", "Aucun problème", "Nessun problema"},
    {"checking", "Checking", "Comprobando", "Vérification", "Verifica in corso"},
    l10n::rowOf("checkSecurity", l10n::shared::checkSecurity),
    l10n::rowOf("auditNote", l10n::shared::auditAbout),
    {"activeSessions", "Active sessions", "Sesiones activas", "Sessions actives", "Sessioni attive"},
    l10n::rowOf("serialConsole", l10n::shared::serialConsole),
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts{std::span<const l10n::TextRow>(kRows)};
    return texts;
}

} // namespace

HostFormTexts::HostFormTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString HostFormTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString HostFormTexts::fromGroup(const QString &value) const
{
    return t("fromGroup", {{QStringLiteral("value"), value}});
}

} // namespace mobile::forms
