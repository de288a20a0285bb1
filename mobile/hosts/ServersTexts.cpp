#include "mobile/hosts/ServersTexts.h"

#include "l10n/Language.h"
#include "l10n/Plural.h"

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
    {"searchHint", "Filter or type ssh user@host", "Filtra o escribe ssh usuario@host", "Filtrer ou taper ssh utilisateur@hôte", "Filtra o scrivi ssh utente@host"},
    {"viewAndSort", "View and sort", "Vista y orden", "Affichage et tri", "Vista e ordine"},
    {"groups", "Groups", "Grupos", "Groupes", "Gruppi"},
    {"noEnvironment", "No environment", "Sin entorno", "Sans environnement", "Nessun ambiente"},
    {"noTag", "No tag", "Sin etiqueta", "Sans tag", "Nessun tag"},
    {"envNone", "None", "Ninguno", "Aucun", "Nessuno"},
    {"envProduction", "Production", "Producción", "Production", "Produzione"},
    {"envStaging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"envDevelopment", "Development", "Desarrollo", "Développement", "Sviluppo"},
    {"teamWaiting.one", "One person is waiting for access", "Una persona espera acceso", "Une personne attend l’accès", "Una persona attende l’accesso"},
    {"teamWaiting.other", "{n} people are waiting for access", "{n} personas esperan acceso", "{n} personnes attendent l’accès", "{n} persone attendono l’accesso"},
    {"teamInvite", "You have a team invitation", "Tienes una invitación de equipo", "Vous avez une invitation d’équipe", "Hai un invito a un team"},
    {"selected", "{n} selected", "{n} seleccionados", "{n} sélectionnés", "{n} selezionati"},
    {"selectAll", "Select all", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto"},
    {"selectNone", "Select none", "No seleccionar nada", "Ne rien sélectionner", "Deseleziona tutto"},
    {"connectTo", "Connect to {host}", "Conectar a {host}", "Se connecter à {host}", "Connetti a {host}"},
    {"searchAllVaults", "Search all vaults", "Buscar en todas las bóvedas", "Chercher dans tous les coffres", "Cerca in tutti i vault"},
    {"emptyVaultTitle", "No servers yet", "Aún no hay servidores", "Aucun serveur pour l’instant", "Ancora nessun server"},
    {"emptyVaultText", "Add a server to save its address and login, then tap it to connect.", "Añade un servidor para guardar su dirección y acceso, y tócalo para conectar.", "Ajoutez un serveur pour enregistrer son adresse et son identifiant, puis touchez-le pour vous connecter.", "Aggiungi un server per salvarne indirizzo e accesso, poi toccalo per connetterti."},
    {"noMatchTitle", "Nothing matches.", "Nada coincide.", "Rien ne correspond.", "Nessuna corrispondenza."},
    {"noMatchText", "Check the spelling, or type ssh user@host to connect.", "Revisa la ortografía o escribe ssh usuario@host para conectar.", "Vérifiez l’orthographe, ou tapez ssh utilisateur@hôte pour vous connecter.", "Controlla l’ortografia o scrivi ssh utente@host per connetterti."},
    {"groupEmptyTitle", "This group is empty", "Este grupo está vacío", "Ce groupe est vide", "Questo gruppo è vuoto"},
    {"groupEmptyText", "Add a server here, or drag one onto the group.", "Añade aquí un servidor o arrastra uno al grupo.", "Ajoutez un serveur ici, ou faites-en glisser un sur le groupe.", "Aggiungi qui un server o trascinane uno sul gruppo."},
    {"addServer", "Add server", "Añadir servidor", "Ajouter un serveur", "Aggiungi server"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"personal", "Personal", "Personal", "Personnel", "Personale"},
    {"allVaults", "All vaults", "Todas las bóvedas", "Tous les coffres", "Tutti i vault"},
    {"notVerified", "{vault} · Not verified", "{vault} · No verificado", "{vault} · Non vérifié", "{vault} · Non verificato"},
    {"unencrypted", "Unencrypted", "Sin cifrar", "Non chiffré", "Non cifrato"},
    {"never", "Never connected", "Nunca conectado", "Jamais connecté", "Mai connesso"},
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
    {"deleteServer", "Delete server", "Eliminar servidor", "Supprimer le serveur", "Elimina server"},
    {"deleteServerText", "Move {name} to the trash? Its saved login goes with it. It is deleted for good after 30 days.", "¿Mover {name} a la papelera? Su acceso guardado se va con él. Se elimina para siempre a los 30 días.", "Mettre {name} à la corbeille ? Son identifiant enregistré part avec lui. Il est supprimé définitivement après 30 jours.", "Spostare {name} nel cestino? Il suo accesso salvato va con lui. Viene eliminato definitivamente dopo 30 giorni."},
    {"deleteGroup", "Delete group", "Eliminar grupo", "Supprimer le groupe", "Elimina gruppo"},
    {"deleteGroupText", "Move {name} to the trash? Its servers stay and leave the group.", "¿Mover {name} a la papelera? Sus servidores se quedan y salen del grupo.", "Mettre {name} à la corbeille ? Ses serveurs restent et quittent le groupe.", "Spostare {name} nel cestino? I suoi server restano ed escono dal gruppo."},
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"containers", "Containers", "Contenedores", "Conteneurs", "Container"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    {"moveToGroup", "Move to group", "Mover al grupo", "Déplacer vers un groupe", "Sposta nel gruppo"},
    {"runCommand", "Run a command…", "Ejecutar un comando…", "Exécuter une commande…", "Esegui un comando…"},
    {"shareWithTeam", "Share with team…", "Compartir con el equipo…", "Partager avec l’équipe…", "Condividi con il team…"},
    {"sendCopy", "Send a copy…", "Enviar una copia…", "Envoyer une copie…", "Invia una copia…"},
    {"activeSessions", "Active sessions…", "Sesiones activas…", "Sessions actives…", "Sessioni attive…"},
    {"openGroup", "Open group", "Abrir grupo", "Ouvrir le groupe", "Apri gruppo"},
    {"connectToAll", "Connect to all", "Conectar a todos", "Se connecter à tous", "Connetti a tutti"},
    {"connectCount.one", "Connect to {n} server", "Conectar a {n} servidor", "Se connecter à {n} serveur", "Connetti a {n} server"},
    {"connectCount.other", "Connect to {n} servers", "Conectar a {n} servidores", "Se connecter à {n} serveurs", "Connetti a {n} server"},
    {"newServerInGroup", "New server in this group", "Nuevo servidor en este grupo", "Nouveau serveur dans ce groupe", "Nuovo server in questo gruppo"},
    {"editGroup", "Edit group", "Editar grupo", "Modifier le groupe", "Modifica gruppo"},
    {"openAsWorkgroup", "Open as workgroup", "Abrir como grupo de trabajo", "Ouvrir comme espace de travail", "Apri come workgroup"},
    {"runOnAll", "Run a command on all…", "Ejecutar un comando en todos…", "Exécuter une commande sur tous…", "Esegui un comando su tutti…"},
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    {"providerSettings", "{provider} settings", "Ajustes de {provider}", "Réglages {provider}", "Impostazioni {provider}"},
    {"select", "Select", "Seleccionar", "Sélectionner", "Seleziona"},
    {"runCommandShort", "Run command", "Ejecutar comando", "Exécuter", "Esegui comando"},
    {"selectedCount.one", "{n} server selected", "{n} servidor seleccionado", "{n} serveur sélectionné", "{n} server selezionato"},
    {"selectedCount.other", "{n} servers selected", "{n} servidores seleccionados", "{n} serveurs sélectionnés", "{n} server selezionati"},
    {"noGroup", "No group", "Sin grupo", "Aucun groupe", "Nessun gruppo"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"create", "Create", "Crear", "Créer", "Crea"},
    {"movedToPlace", "Moved to {place}", "Movido a {place}", "Déplacé vers {place}", "Spostato in {place}"},
    {"undo", "Undo", "Deshacer", "Annuler", "Annulla"},
    {"clearFilter", "Clear filter", "Quitar filtro", "Effacer le filtre", "Cancella filtro"},
    {"manyTitle", "Open {n} sessions?", "¿Abrir {n} sesiones?", "Ouvrir {n} sessions ?", "Aprire {n} sessioni?"},
    {"manyText", "Each server gets a tab of its own. They open a few at a time.", "Cada servidor tendrá su propia pestaña. Se abren de pocas en pocas.", "Chaque serveur aura son propre onglet. Ils s’ouvrent quelques-uns à la fois.", "Ogni server avrà una scheda propria. Si aprono pochi alla volta."},
    {"openAll", "Open all", "Abrir todas", "Tout ouvrir", "Apri tutte"},
    {"sshConfigFile", "SSH config file", "Archivo de configuración SSH", "Fichier de configuration SSH", "File di configurazione SSH"},
    {"csvFile", "CSV file", "Archivo CSV", "Fichier CSV", "File CSV"},
    {"puttySessions", "PuTTY sessions (.reg)", "Sesiones de PuTTY (.reg)", "Sessions PuTTY (.reg)", "Sessioni PuTTY (.reg)"},
    {"fromTheCloud", "From the cloud", "Desde la nube", "Depuis le cloud", "Dal cloud"},
    {"serversImported.one", "{n} server imported", "{n} servidor importado", "{n} serveur importé", "{n} server importato"},
    {"serversImported.other", "{n} servers imported", "{n} servidores importados", "{n} serveurs importés", "{n} server importati"},
    {"linesSkipped.one", "{n} line skipped", "{n} línea omitida", "{n} ligne ignorée", "{n} riga saltata"},
    {"linesSkipped.other", "{n} lines skipped", "{n} líneas omitidas", "{n} lignes ignorées", "{n} righe saltate"},
    {"import", "Import", "Importar", "Importer", "Importa"},
    {"importFrom", "Import from {provider}", "Importar desde {provider}", "Importer depuis {provider}", "Importa da {provider}"},
    {"nothingImported", "Nothing was imported: {error}", "No se importó nada: {error}", "Rien n’a été importé : {error}", "Non è stato importato nulla: {error}"},
    {"csvHint", "A CSV file needs a Hostname/IP column. Label, Groups, Tags, Port, Username and Password are read when present.", "Un archivo CSV necesita una columna Hostname/IP. Label, Groups, Tags, Port, Username y Password se leen si están.", "Un fichier CSV a besoin d’une colonne Hostname/IP. Label, Groups, Tags, Port, Username et Password sont lus s’ils sont présents.", "Un file CSV richiede una colonna Hostname/IP. Label, Groups, Tags, Port, Username e Password vengono letti se presenti."},
    {"puttyKeysText", "These sessions use a key file on the Windows computer. Add the key in Keys, then choose it in the server.", "Estas sesiones usan un archivo de clave del ordenador Windows. Añade la clave en Claves y elígela en el servidor.", "Ces sessions utilisent un fichier de clé de l’ordinateur Windows. Ajoutez la clé dans Clés, puis choisissez-la dans le serveur.", "Queste sessioni usano un file di chiave del computer Windows. Aggiungi la chiave in Chiavi, poi sceglila nel server."},
    {"importPutty", "Import PuTTY sessions (.reg)", "Importar sesiones de PuTTY (.reg)", "Importer des sessions PuTTY (.reg)", "Importa sessioni PuTTY (.reg)"},
    {"allowAll", "Allow all", "Permitir todo", "Tout autoriser", "Consenti tutto"},
    {"leaveOut", "Import without them", "Importar sin ellos", "Importer sans eux", "Importa senza"},
    {"vaultMessage", "Everyone in a shared vault can use what you put there.", "Todos en una bóveda compartida pueden usar lo que pongas allí.", "Tous les membres d’un coffre partagé peuvent utiliser ce que vous y mettez.", "Tutti in un vault condiviso possono usare ciò che ci metti."},
    {"chooseServer", "Choose a server", "Elige un servidor", "Choisir un serveur", "Scegli un server"},
    {"pickerEmpty", "Add a server first. Its files will show here.", "Añade primero un servidor. Sus archivos se verán aquí.", "Ajoutez d’abord un serveur. Ses fichiers s’afficheront ici.", "Aggiungi prima un server. I suoi file appariranno qui."},
    {"sortBy", "Sort by", "Ordenar por", "Trier par", "Ordina per"},
    {"groupBy", "Group by", "Agrupar por", "Grouper par", "Raggruppa per"},
    {"sortNameAsc", "Name, A to Z", "Nombre, A a Z", "Nom, de A à Z", "Nome, dalla A alla Z"},
    {"sortNameDesc", "Name, Z to A", "Nombre, Z a A", "Nom, de Z à A", "Nome, dalla Z alla A"},
    {"sortLast", "Last connected", "Última conexión", "Dernière connexion", "Ultima connessione"},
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
    {"serversInGroups", "Show servers in groups", "Mostrar servidores en grupos", "Afficher les serveurs dans les groupes", "Mostra i server nei gruppi"},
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
    {"searchHint", "Name, address, user or tag", "Nombre, dirección, usuario o etiqueta", "Nom, adresse, utilisateur ou tag", "Nome, indirizzo, utente o tag"},
    {"searchServers", "Search servers", "Buscar servidores", "Rechercher des serveurs", "Cerca server"},
    {"recent", "Recent", "Recientes", "Récents", "Recenti"},
    {"noMatch", "No server matches.", "Ningún servidor coincide.", "Aucun serveur ne correspond.", "Nessun server corrisponde."},
    {"sortAndGroup", "Sort and group", "Ordenar y agrupar", "Trier et grouper", "Ordina e raggruppa"},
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
