#include "mobile/hosts/ServersTexts.h"

#include "l10n/Language.h"
#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

#include <array>

namespace mobile::hosts {

namespace {

// clang-format off
constexpr l10n::TextRow kRows[] = {
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    l10n::rowOf("searchHint", l10n::shared::searchHint),
    l10n::rowOf("viewAndSort", l10n::shared::viewAndSort),
    {"groups", "Groups", "Grupos", "Groupes", "Gruppi"},
    l10n::rowOf("noEnvironment", l10n::shared::noEnvironment),
    {"noTag", "No tag", "Sin etiqueta", "Sans tag", "Nessun tag"},
    {"envNone", "None", "Ninguno", "Aucun", "Nessuno"},
    {"envProduction", "Production", "Producción", "Production", "Produzione"},
    {"envStaging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"envDevelopment", "Development", "Desarrollo", "Développement", "Sviluppo"},
    l10n::rowOf("teamWaiting.one", l10n::shared::onePersonIsWaiting),
    l10n::rowOf("teamWaiting.other", l10n::shared::nPeopleAreWaiting),
    l10n::rowOf("teamInvite", l10n::shared::invitationWaiting),
    {"selected", "{n} selected", "{n} seleccionados", "{n} sélectionnés", "{n} selezionati"},
    {"selectAll", "Select all", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto"},
    {"selectNone", "Select none", "No seleccionar nada", "Ne rien sélectionner", "Deseleziona tutto"},
    {"connectTo", "Connect to {host}", "Conectar a {host}", "Se connecter à {host}", "Connetti a {host}"},
    l10n::rowOf("searchAllVaults", l10n::shared::searchAll),
    l10n::rowOf("emptyVaultTitle", l10n::shared::noServersTitle),
    {"emptyVaultText", "Add a server to save its address and login, then tap it to connect.", "Añade un servidor para guardar su dirección y acceso, y tócalo para conectar.", "Ajoutez un serveur pour enregistrer son adresse et son identifiant, puis touchez-le pour vous connecter.", "Aggiungi un server per salvarne indirizzo e accesso, poi toccalo per connetterti."},
    l10n::rowOf("noMatchTitle", l10n::shared::nothingMatches),
    {"noMatchText", "Check the spelling, or type ssh user@host to connect.", "Revisa la ortografía o escribe ssh usuario@host para conectar.", "Vérifiez l’orthographe, ou tapez ssh utilisateur@hôte pour vous connecter.", "Controlla l’ortografia o scrivi ssh utente@host per connetterti."},
    l10n::rowOf("groupEmptyTitle", l10n::shared::groupEmptyTitle),
    l10n::rowOf("groupEmptyText", l10n::shared::emptyGroupMessage),
    {"addServer", "Add server", "Añadir servidor", "Ajouter un serveur", "Aggiungi server"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"personal", "Personal", "Personal", "Personnel", "Personale"},
    {"allVaults", "All vaults", "Todas las bóvedas", "Tous les coffres", "Tutti i vault"},
    l10n::rowOf("notVerified", l10n::shared::notVerified),
    l10n::rowOf("unencrypted", l10n::shared::unencrypted),
    l10n::rowOf("never", l10n::shared::neverConnected),
    {"justNow", "Just now", "Ahora mismo", "À l’instant", "Proprio ora"},
    {"minutesAgo.one", "{n} minute ago", "hace {n} minuto", "il y a {n} minute", "{n} minuto fa"},
    {"minutesAgo.other", "{n} minutes ago", "hace {n} minutos", "il y a {n} minutes", "{n} minuti fa"},
    {"hoursAgo.one", "{n} hour ago", "hace {n} hora", "il y a {n} heure", "{n} ora fa"},
    {"hoursAgo.other", "{n} hours ago", "hace {n} horas", "il y a {n} heures", "{n} ore fa"},
    {"daysAgo.one", "{n} day ago", "hace {n} día", "il y a {n} jour", "{n} giorno fa"},
    {"daysAgo.other", "{n} days ago", "hace {n} días", "il y a {n} jours", "{n} giorni fa"},
    {"serverCount.one", "{n} server", "{n} servidor", "{n} serveur", "{n} server"},
    {"serverCount.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    {"groupCount.one", "{n} group", "{n} grupo", "{n} groupe", "{n} gruppo"},
    {"groupCount.other", "{n} groups", "{n} grupos", "{n} groupes", "{n} gruppi"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    l10n::rowOf("deleteServer", l10n::shared::deleteServer),
    l10n::rowOf("deleteServerText", l10n::shared::deleteServerText),
    l10n::rowOf("deleteGroup", l10n::shared::deleteGroup),
    l10n::rowOf("deleteGroupText", l10n::shared::deleteGroupText),
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"containers", "Containers", "Contenedores", "Conteneurs", "Container"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    l10n::rowOf("moveToGroup", l10n::shared::moveToGroup),
    l10n::rowOf("runCommand", l10n::shared::runCommand),
    l10n::rowOf("shareWithTeam", l10n::shared::shareWithTeam),
    l10n::rowOf("sendCopy", l10n::shared::sendCopy),
    l10n::rowOf("activeSessions", l10n::shared::activeSessions),
    {"openGroup", "Open group", "Abrir grupo", "Ouvrir le groupe", "Apri gruppo"},
    l10n::rowOf("connectToAll", l10n::shared::connectAll),
    {"connectCount.one", "Connect to {n} server", "Conectar a {n} servidor", "Se connecter à {n} serveur", "Connetti a {n} server"},
    {"connectCount.other", "Connect to {n} servers", "Conectar a {n} servidores", "Se connecter à {n} serveurs", "Connetti a {n} server"},
    l10n::rowOf("newServerInGroup", l10n::shared::newServerHere),
    {"editGroup", "Edit group", "Editar grupo", "Modifier le groupe", "Modifica gruppo"},
    l10n::rowOf("openAsWorkgroup", l10n::shared::openAsWorkgroup),
    l10n::rowOf("runOnAll", l10n::shared::runOnAll),
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    {"providerSettings", "{provider} settings", "Ajustes de {provider}", "Réglages {provider}", "Impostazioni {provider}"},
    {"select", "Select", "Seleccionar", "Sélectionner", "Seleziona"},
    {"runCommandShort", "Run command", "Ejecutar comando", "Exécuter", "Esegui comando"},
    l10n::rowOf("selectedCount.one", l10n::shared::nServerSelected),
    l10n::rowOf("selectedCount.other", l10n::shared::nServersSelected),
    {"noGroup", "No group", "Sin grupo", "Aucun groupe", "Nessun gruppo"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"create", "Create", "Crear", "Créer", "Crea"},
    {"movedToPlace", "Moved to {place}", "Movido a {place}", "Déplacé vers {place}", "Spostato in {place}"},
    {"undo", "Undo", "Deshacer", "Annuler", "Annulla"},
    l10n::rowOf("clearFilter", l10n::shared::clearFilter),
    l10n::rowOf("manyTitle", l10n::shared::manyTitle),
    {"manyText", "Each server gets a tab of its own. They open a few at a time.", "Cada servidor tendrá su propia pestaña. Se abren de pocas en pocas.", "Chaque serveur aura son propre onglet. Ils s’ouvrent quelques-uns à la fois.", "Ogni server avrà una scheda propria. Si aprono pochi alla volta."},
    {"openAll", "Open all", "Abrir todas", "Tout ouvrir", "Apri tutte"},
    {"sshConfigFile", "SSH config file", "Archivo de configuración SSH", "Fichier de configuration SSH", "File di configurazione SSH"},
    {"csvFile", "CSV file", "Archivo CSV", "Fichier CSV", "File CSV"},
    l10n::rowOf("puttySessions", l10n::shared::puttySessions),
    l10n::rowOf("fromTheCloud", l10n::shared::fromCloud),
    l10n::rowOf("serversImported.one", l10n::shared::nServerImported),
    l10n::rowOf("serversImported.other", l10n::shared::nServersImported),
    l10n::rowOf("linesSkipped.one", l10n::shared::nLineSkipped),
    l10n::rowOf("linesSkipped.other", l10n::shared::nLinesSkipped),
    {"import", "Import", "Importar", "Importer", "Importa"},
    {"importFrom", "Import from {provider}", "Importar desde {provider}", "Importer depuis {provider}", "Importa da {provider}"},
    l10n::rowOf("nothingImported", l10n::shared::nothingImported),
    l10n::rowOf("fileTooLarge", l10n::shared::fileTooLarge),
    {"csvHint", "A CSV file needs a Hostname/IP column. Label, Groups, Tags, Port, Username and Password are read when present.", "Un archivo CSV necesita una columna Hostname/IP. Label, Groups, Tags, Port, Username y Password se leen si están.", "Un fichier CSV a besoin d’une colonne Hostname/IP. Label, Groups, Tags, Port, Username et Password sont lus s’ils sont présents.", "Un file CSV richiede una colonna Hostname/IP. Label, Groups, Tags, Port, Username e Password vengono letti se presenti."},
    l10n::rowOf("puttyKeysText", l10n::shared::puttyKeyFiles),
    l10n::rowOf("importPutty", l10n::shared::importPutty),
    {"allowAll", "Allow all", "Permitir todo", "Tout autoriser", "Consenti tutto"},
    {"leaveOut", "Import without them", "Importar sin ellos", "Importer sans eux", "Importa senza"},
    l10n::rowOf("vaultMessage", l10n::shared::vaultMessage),
    l10n::rowOf("chooseServer", l10n::shared::chooseServer),
    l10n::rowOf("pickerEmpty", l10n::shared::noServerText),
    {"sortBy", "Sort by", "Ordenar por", "Trier par", "Ordina per"},
    {"groupBy", "Group by", "Agrupar por", "Grouper par", "Raggruppa per"},
    l10n::rowOf("sortNameAsc", l10n::shared::sortNameAsc),
    l10n::rowOf("sortNameDesc", l10n::shared::sortNameDesc),
    l10n::rowOf("sortLast", l10n::shared::hLastConnected),
    {"sortAdded", "Date added", "Fecha de alta", "Date d’ajout", "Data di aggiunta"},
    {"sortEnvironment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"sortAddress", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"groupNone", "None", "Ninguno", "Aucun", "Nessuno"},
    {"groupGroup", "Group", "Grupo", "Groupe", "Gruppo"},
    {"groupEnvironment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"groupTag", "Tag", "Etiqueta", "Tag", "Tag"},
    {"sortType", "Type", "Tipo", "Type", "Tipo"},
    {"groupType", "Type", "Tipo", "Type", "Tipo"},
    {"groupServer", "Server", "Servidor", "Serveur", "Server"},
    {"viewTiles", "Tiles", "Mosaico", "Tuiles", "Riquadri"},
    {"viewList", "List", "Lista", "Liste", "Elenco"},
    {"view", "View", "Vista", "Affichage", "Vista"},
    {"show", "Show", "Mostrar", "Afficher", "Mostra"},
    l10n::rowOf("serversInGroups", l10n::shared::serversInGroups),
    {"serialPrefix", "Serial", "Serie", "Série", "Seriale"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts{std::span<const l10n::TextRow>(kRows)};
    return texts;
}

// clang-format off
constexpr l10n::TextRow kPickerRows[] = {
    l10n::rowOf("searchHint", l10n::shared::nameAddressUserOr),
    {"searchServers", "Search servers", "Buscar servidores", "Rechercher des serveurs", "Cerca server"},
    {"recent", "Recent", "Recientes", "Récents", "Recenti"},
    l10n::rowOf("noMatch", l10n::shared::noMatch),
    l10n::rowOf("sortAndGroup", l10n::shared::sortAndGroup),
};
// clang-format on

const l10n::TextTable &pickerTable()
{
    static const l10n::TextTable texts{std::span<const l10n::TextRow>(kPickerRows)};
    return texts;
}

} // namespace

ServersTexts::ServersTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString ServersTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString ServersTexts::count(const char *key, qint64 n, l10n::TextTable::Pairs values) const
{
    const bool one = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One;
    const QString name = QString::fromLatin1(key) + (one ? QStringLiteral(".one") : QStringLiteral(".other"));
    QHash<QString, QString> all;
    for (const auto &[k, v] : values) all.insert(k, v);
    all.insert(QStringLiteral("n"), QString::number(n));
    return table().text(_language, name, all);
}

PickerTexts::PickerTexts(const QString &languageTag)
{
    const QString code = l10n::TextTable::languageOfTag(languageTag);
    _language = l10n::TextTable::languageIndex(code) >= 0 ? code : QStringLiteral("en");
}

QString PickerTexts::t(const QString &key) const { return pickerTable().text(_language, key); }

} // namespace mobile::hosts
