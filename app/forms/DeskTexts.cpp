#include "app/forms/DeskTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace forms {

namespace {

const l10n::TextRow rows[] = {
    // The host form
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    l10n::rowOf("addressHint", l10n::shared::addressHint),
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"nameHint", "Shown in the list", "Se muestra en la lista", "Affiché dans la liste", "Mostrato nell’elenco"},
    {"group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"tags", "Tags", "Etiquetas", "Étiquettes", "Tag"},
    l10n::rowOf("tagsHint", l10n::shared::tagsHint),
    {"port", "Port", "Puerto", "Port", "Porta"},
    l10n::rowOf("portRange", l10n::shared::portRange),
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    l10n::rowOf("fromGroup", l10n::shared::fromGroup),
    {"passwordFromGroup", "From group {name}", "Del grupo {name}", "Du groupe {name}", "Dal gruppo {name}"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"generatePassword", "Generate a password", "Generar una contraseña", "Générer un mot de passe",
     "Genera una password"},
    {"key", "Key", "Clave", "Clé", "Chiave"},
    {"savedLogin", "Saved login", "Acceso guardado", "Identifiant enregistré", "Accesso salvato"},
    {"typedHere", "Typed here", "Escrito aquí", "Saisi ici", "Digitato qui"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    l10n::rowOf("savedLoginNote", l10n::shared::savedLoginNote),
    l10n::rowOf("telnetLoginNote", l10n::shared::telnetLoginNote),
    l10n::rowOf("vaultNote", l10n::shared::vaultNote),
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    l10n::rowOf("share", l10n::shared::share),
    {"secConnection", "Connection", "Conexión", "Connexion", "Connessione"},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    l10n::rowOf("keepDefault", l10n::shared::keepDefaultSeconds),
    l10n::rowOf("keepDefaultOff", l10n::shared::keepDefaultOff),
    {"off", "Off", "Desactivado", "Désactivé", "Disattivato"},
    {"seconds", "{n} s", "{n} s", "{n} s", "{n} s"},
    l10n::rowOf("autoCommands", l10n::shared::autoCommands),
    l10n::rowOf("autoCommandsDetail", l10n::shared::autoCommandsDetail),
    {"secLogin", "Login", "Acceso", "Connexion", "Accesso"},
    l10n::rowOf("rootPassword", l10n::shared::rootPassword),
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    l10n::rowOf("rootNote", l10n::shared::rootNote),
    l10n::rowOf("secNetwork", l10n::shared::network),
    l10n::rowOf("jumpServers", l10n::shared::jumpServers),
    {"secTerminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    l10n::rowOf("charsetMoshNote", l10n::shared::charsetMoshNote),
    l10n::rowOf("backspace", l10n::shared::backspace),
    l10n::rowOf("backspaceDetail", l10n::shared::backspaceDetail),
    {"secStartup", "At startup", "Al iniciar", "Au démarrage", "All’avvio"},
    l10n::rowOf("secOrganization", l10n::shared::organization),
    {"environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"production", "Production", "Producción", "Production", "Produzione"},
    {"staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"development", "Development", "Desarrollo", "Développement", "Sviluppo"},
    l10n::rowOf("checkSecurity", l10n::shared::checkSecurity),
    {"notChecked", "Not checked", "Sin comprobar", "Non vérifié", "Non controllato"},
    {"checking", "Checking", "Comprobando", "Vérification", "Controllo in corso"},
    l10n::rowOf("couldNotCheck", l10n::shared::couldNotCheck),
    {"serious.one", "{n} serious", "{n} grave", "{n} grave", "{n} grave"},
    {"serious.other", "{n} serious", "{n} graves", "{n} graves", "{n} gravi"},
    l10n::rowOf("toReview", l10n::shared::toReview),
    {"noIssues", "No issues", "Sin problemas", "Aucun problème", "Nessun problema"},
    l10n::rowOf("activeSessions", l10n::shared::activeSessions),
    l10n::rowOf("deleteServer", l10n::shared::deleteServer),
    l10n::rowOf("deleteServerText", l10n::shared::deleteServerText),
    {"systemMark", "System", "Sistema", "Système", "Sistema"},
    // The group form
    {"servers.one", "1 server", "1 servidor", "1 serveur", "1 server"},
    {"servers.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    l10n::rowOf("groupNote", l10n::shared::groupNote),
    l10n::rowOf("groupNoteParent", l10n::shared::groupNoteParent),
    l10n::rowOf("parentGroup", l10n::shared::parentGroup),
    l10n::rowOf("groupLoginNote", l10n::shared::groupLoginNote),
    l10n::rowOf("connectAll", l10n::shared::connectAll),
    l10n::rowOf("deleteGroup", l10n::shared::deleteGroup),
    l10n::rowOf("deleteGroupText", l10n::shared::deleteGroupText),
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

} // namespace

QString DeskTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString DeskTexts::count(const char *key, qint64 n) const
{
    const char *form = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One ? ".one" : ".other";
    return table().text(_language, QString::fromLatin1(key) + QString::fromLatin1(form),
                        {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace forms
