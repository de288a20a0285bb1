#include "app/hosts/HostsPageTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace hosts {

namespace {

const l10n::TextRow rows[] = {
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    l10n::rowOf("searchHint", l10n::shared::searchHint),
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"moreWaysToAdd", "More ways to add", "Más formas de añadir", "Autres façons d’ajouter",
     "Altri modi per aggiungere"},
    l10n::rowOf("noServersTitle", l10n::shared::noServersTitle),
    {"noServersText", "Add a server to save its address and login, or import the ones in your SSH config.",
     "Añade un servidor para guardar su dirección y acceso, o importa los de tu configuración SSH.",
     "Ajoutez un serveur pour enregistrer son adresse et sa connexion, ou importez ceux de votre configuration SSH.",
     "Aggiungi un server per salvarne indirizzo e accesso, o importa quelli della tua configurazione SSH."},
    l10n::rowOf("addressHint", l10n::shared::addressHint),
    {"add", "Add", "Añadir", "Ajouter", "Aggiungi"},
    {"importSsh", "Import SSH config", "Importar configuración SSH", "Importer la configuration SSH",
     "Importa configurazione SSH"},
    l10n::rowOf("importCsv", l10n::shared::importCsv),
    l10n::rowOf("thisComputer", l10n::shared::thisComputer),
    l10n::rowOf("localTerminal", l10n::shared::localTerminal),
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"openNewWindow", "Open in a new window", "Abrir en una ventana nueva", "Ouvrir dans une nouvelle fenêtre",
     "Apri in una nuova finestra"},
    {"hName", "Name", "Nombre", "Nom", "Nome"},
    {"hEnvironment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"hAddress", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"hUser", "User", "Usuario", "Utilisateur", "Utente"},
    {"hSecurity", "Security", "Seguridad", "Sécurité", "Sicurezza"},
    l10n::rowOf("hLastConnected", l10n::shared::hLastConnected),
    {"backFrom", "Back from {name}", "Volver de {name}", "Retour depuis {name}", "Indietro da {name}"},
    l10n::rowOf("noMatch", l10n::shared::noServerMatchesPress),
    l10n::rowOf("noMatchForms", l10n::shared::noMatchForms),
    l10n::rowOf("searchAll", l10n::shared::searchAll),
    {"filterByTag", "Filter by tag", "Filtrar por etiqueta", "Filtrer par étiquette", "Filtra per tag"},
    l10n::rowOf("clearFilter", l10n::shared::clearFilter),
    {"serverCount.one", "{n} server", "{n} servidor", "{n} serveur", "{n} server"},
    {"serverCount.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    l10n::rowOf("noEnvironment", l10n::shared::noEnvironment),
    {"noTag", "No tag", "Sin etiqueta", "Sans étiquette", "Nessun tag"},
    {"production", "Production", "Producción", "Production", "Produzione"},
    {"staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"development", "Development", "Desarrollo", "Développement", "Sviluppo"},
    l10n::rowOf("neverConnected", l10n::shared::neverConnected),
    {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
    l10n::rowOf("reconnecting", l10n::shared::reconnecting),
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    l10n::rowOf("unencrypted", l10n::shared::unencrypted),
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    l10n::rowOf("serialConsole", l10n::shared::serialConsole),
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"containers", "Containers", "Contenedores", "Conteneurs", "Container"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    l10n::rowOf("moveToGroup", l10n::shared::moveToGroup),
    {"more", "More", "Más", "Plus", "Altro"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    l10n::rowOf("runCommand", l10n::shared::runCommand),
    l10n::rowOf("activeSessions", l10n::shared::activeSessions),
    {"connectNewWindow", "Connect in a new window", "Conectar en una ventana nueva",
     "Se connecter dans une nouvelle fenêtre", "Connetti in una nuova finestra"},
    l10n::rowOf("shareWithTeam", l10n::shared::shareWithTeam),
    l10n::rowOf("sendCopy", l10n::shared::sendCopy),
    {"openGroup", "Open group", "Abrir grupo", "Ouvrir le groupe", "Apri gruppo"},
    l10n::rowOf("connectAll", l10n::shared::connectAll),
    l10n::rowOf("newServerHere", l10n::shared::newServerHere),
    {"editGroup", "Edit group", "Editar grupo", "Modifier le groupe", "Modifica gruppo"},
    l10n::rowOf("openAsWorkgroup", l10n::shared::openAsWorkgroup),
    l10n::rowOf("runOnAll", l10n::shared::runOnAll),
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    l10n::rowOf("providerSettings", l10n::shared::settingsTitle),
    {"noGroup", "No group", "Sin grupo", "Aucun groupe", "Nessun gruppo"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    l10n::rowOf("deleteServer", l10n::shared::deleteServer),
    l10n::rowOf("deleteServerText", l10n::shared::deleteServerText),
    l10n::rowOf("deleteGroup", l10n::shared::deleteGroup),
    l10n::rowOf("deleteGroupText", l10n::shared::deleteGroupText),
    {"hostCopy", "{name} copy", "{name} copia", "{name} copie", "{name} copia"},
    {"clear", "Clear", "Borrar", "Effacer", "Cancella"},
    {"runCommandBar", "Run command", "Ejecutar comando", "Exécuter une commande", "Esegui comando"},
    {"separateWindows", "Separate windows", "Ventanas separadas", "Fenêtres séparées", "Finestre separate"},
    l10n::rowOf("serversSelected.one", l10n::shared::nServerSelected),
    l10n::rowOf("serversSelected.other", l10n::shared::nServersSelected),
    l10n::rowOf("manyTitle", l10n::shared::manyTitle),
    {"manyText", "Each server opens in a tab of its own and connects at once.",
     "Cada servidor se abre en su propia pestaña y se conecta enseguida.",
     "Chaque serveur s’ouvre dans son propre onglet et se connecte aussitôt.",
     "Ogni server si apre in una scheda propria e si connette subito."},
    {"manyOpen", "Open all", "Abrir todos", "Tout ouvrir", "Apri tutti"},
    {"allServers", "All servers", "Todos los servidores", "Tous les serveurs", "Tutti i server"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"serverForm", "Server editing", "Edición de servidores", "Modification des serveurs", "Modifica dei server"},
    {"groupForm", "Group editing", "Edición de grupos", "Modification des groupes", "Modifica dei gruppi"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

} // namespace

QString PageTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString PageTexts::count(const char *key, qint64 n) const
{
    const char *form = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One ? ".one" : ".other";
    return table().text(_language, QString::fromLatin1(key) + QString::fromLatin1(form),
                        {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace hosts
