#include "mobile/forms/PagesTexts.h"
#include "l10n/gen/Shared.h"

#include <QStringList>

#include <iterator>

namespace mobile::forms {

namespace {

// clang-format off
constexpr l10n::TextRow kRows[] = {
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    l10n::rowOf("fromGroup", l10n::shared::fromGroup),
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"value", "Value", "Valor", "Valeur", "Valore"},
    l10n::rowOf("remove", l10n::shared::removeKey),
    l10n::rowOf("directConnection", l10n::shared::directConnection),
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    l10n::rowOf("serialConsole", l10n::shared::serialConsole),
    // Jump servers
    l10n::rowOf("jumpServers", l10n::shared::jumpServers),
    {"chainFooter", "The connection goes through these servers, in this order.", "La conexión pasa por estos servidores, en este orden.", "La connexion passe par ces serveurs, dans cet ordre.", "La connessione passa per questi server, in quest’ordine."},
    l10n::rowOf("chainSkipsGroup", l10n::shared::connectsDirectly),
    l10n::rowOf("connectDirectly", l10n::shared::connectDirectly),
    l10n::rowOf("addJump", l10n::shared::addJump),
    l10n::rowOf("noJumpChoice", l10n::shared::noHopChoices),
    l10n::rowOf("moveUp", l10n::shared::moveUp),
    l10n::rowOf("moveDown", l10n::shared::moveDown),
    // Environment variables
    l10n::rowOf("envTitle", l10n::shared::envVars),
    l10n::rowOf("envBadName", l10n::shared::envInvalid),
    {"envFooter", "Sent when a session opens. Many servers only accept the names listed in their AcceptEnv setting.", "Se envían al abrir una sesión. Muchos servidores solo aceptan los nombres de su ajuste AcceptEnv.", "Envoyées à l’ouverture d’une session. Beaucoup de serveurs n’acceptent que les noms de leur réglage AcceptEnv.", "Inviate all’apertura di una sessione. Molti server accettano solo i nomi elencati nella loro impostazione AcceptEnv."},
    l10n::rowOf("envAdd", l10n::shared::addVariable),
    {"envFromGroup", "From the group", "Del grupo", "Du groupe", "Dal gruppo"},
    // Proxy
    {"proxy", "Proxy", "Proxy", "Proxy", "Proxy"},
    l10n::rowOf("proxyFooter", l10n::shared::proxyNote),
    l10n::rowOf("proxyDns", l10n::shared::remoteDns),
    // Agent forwarding
    l10n::rowOf("agentTitle", l10n::shared::agentForwarding),
    l10n::rowOf("agentFooter", l10n::shared::agentNote),
    l10n::rowOf("keysOffered", l10n::shared::keysOffered),
    l10n::rowOf("keysAll", l10n::shared::everyKey),
    l10n::rowOf("keysAssigned", l10n::shared::keyOfLogin),
    l10n::rowOf("keysAllFooter", l10n::shared::allKeysNote),
    l10n::rowOf("agentConfirm", l10n::shared::askBeforeUse),
    // Login key picker
    {"key", "Key", "Clave", "Clé", "Chiave"},
    {"savedLogin", "Saved login", "Acceso guardado", "Identifiant enregistré", "Accesso salvato"},
    l10n::rowOf("savedLogins", l10n::shared::savedLogins),
    l10n::rowOf("savedLoginsFooter", l10n::shared::savedLoginNote),
    {"typedHere", "Typed here", "Escrito aquí", "Saisi ici", "Scritto qui"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    // Theme strip
    {"appTheme", "App theme", "Tema de la app", "Thème de l’app", "Tema dell’app"},
    {"allThemes", "All themes", "Todos los temas", "Tous les thèmes", "Tutti i temi"},
    // Group picker
    {"group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"create", "Create", "Crear", "Créer", "Crea"},
    // System and environment pickers
    {"environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"production", "Production", "Producción", "Production", "Produzione"},
    {"staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"development", "Development", "Desarrollo", "Développement", "Sviluppo"},
    {"vault", "Vault", "Bóveda", "Coffre", "Vault"},
    {"personal", "Personal", "Personal", "Personnel", "Personale"},
    // Group form
    {"editGroup", "Edit group", "Editar grupo", "Modifier le groupe", "Modifica gruppo"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"done", "Done", "Listo", "OK", "Fine"},
    l10n::rowOf("parentGroup", l10n::shared::parentGroup),
    l10n::rowOf("groupFooter", l10n::shared::groupNote),
    l10n::rowOf("groupFooterParent", l10n::shared::groupNoteParent),
    l10n::rowOf("loginFooter", l10n::shared::groupLoginNote),
    l10n::rowOf("portRange", l10n::shared::portRange),
    {"connection", "Connection", "Conexión", "Connexion", "Connessione"},
    {"login", "Login", "Acceso", "Identifiant", "Accesso"},
    l10n::rowOf("network", l10n::shared::network),
    {"terminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"atStartup", "At startup", "Al iniciar", "Au démarrage", "All’avvio"},
    l10n::rowOf("organization", l10n::shared::organization),
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    l10n::rowOf("moshFooter", l10n::shared::moshNote),
    l10n::rowOf("moshCommand", l10n::shared::moshCommand),
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    l10n::rowOf("keepaliveFooter", l10n::shared::keepaliveNote),
    {"theme", "Theme", "Tema", "Thème", "Tema"},
    {"folder", "Folder", "Carpeta", "Dossier", "Cartella"},
    {"homeFolder", "Home folder", "Carpeta personal", "Dossier personnel", "Cartella home"},
    l10n::rowOf("startupCommand", l10n::shared::startupCommand),
    l10n::rowOf("deleteGroup", l10n::shared::deleteGroup),
    l10n::rowOf("deleteGroupText", l10n::shared::deleteGroupText),
    l10n::rowOf("connectAll", l10n::shared::connectAll),
    l10n::rowOf("shareTeam", l10n::shared::share),
};
// clang-format on

} // namespace

const l10n::TextTable &PagesTexts::table()
{
    static const l10n::TextTable t{std::span<const l10n::TextRow>(kRows)};
    return t;
}

QStringList PagesTexts::keys()
{
    QStringList out;
    for (const auto &row : kRows) out << QString::fromLatin1(row.key);
    return out;
}

PagesTexts::PagesTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString PagesTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString PagesTexts::fromGroup(const QString &value) const { return t("fromGroup", {{QStringLiteral("value"), value}}); }

} // namespace mobile::forms
