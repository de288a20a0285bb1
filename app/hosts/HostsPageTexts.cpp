#include "app/hosts/HostsPageTexts.h"

#include "l10n/Plural.h"

namespace hosts {

namespace {

const l10n::TextRow rows[] = {
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"searchHint", "Filter or type ssh user@host", "Filtra o escribe ssh usuario@host",
     "Filtrer ou taper ssh utilisateur@hôte", "Filtra o scrivi ssh utente@host"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"moreWaysToAdd", "More ways to add", "Más formas de añadir", "Autres façons d’ajouter",
     "Altri modi per aggiungere"},
    {"noServersTitle", "No servers yet", "Aún no hay servidores", "Aucun serveur pour l’instant",
     "Ancora nessun server"},
    {"noServersText", "Add a server to save its address and login, or import the ones in your SSH config.",
     "Añade un servidor para guardar su dirección y acceso, o importa los de tu configuración SSH.",
     "Ajoutez un serveur pour enregistrer son adresse et sa connexion, ou importez ceux de votre configuration SSH.",
     "Aggiungi un server per salvarne indirizzo e accesso, o importa quelli della tua configurazione SSH."},
    {"addressHint", "IP address or hostname", "Dirección IP o nombre de host", "Adresse IP ou nom d’hôte",
     "Indirizzo IP o nome host"},
    {"add", "Add", "Añadir", "Ajouter", "Aggiungi"},
    {"importSsh", "Import SSH config", "Importar configuración SSH", "Importer la configuration SSH",
     "Importa configurazione SSH"},
    {"importCsv", "Import CSV file", "Importar archivo CSV", "Importer un fichier CSV", "Importa file CSV"},
    {"thisComputer", "This computer", "Este equipo", "Cet ordinateur", "Questo computer"},
    {"localTerminal", "Local terminal", "Terminal local", "Terminal local", "Terminale locale"},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"openNewWindow", "Open in a new window", "Abrir en una ventana nueva", "Ouvrir dans une nouvelle fenêtre",
     "Apri in una nuova finestra"},
    {"hName", "Name", "Nombre", "Nom", "Nome"},
    {"hEnvironment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"hAddress", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"hUser", "User", "Usuario", "Utilisateur", "Utente"},
    {"hSecurity", "Security", "Seguridad", "Sécurité", "Sicurezza"},
    {"hLastConnected", "Last connected", "Última conexión", "Dernière connexion", "Ultima connessione"},
    {"backFrom", "Back from {name}", "Volver de {name}", "Retour depuis {name}", "Indietro da {name}"},
    {"noMatch", "No server matches. Press Return to connect to what you typed.",
     "Ningún servidor coincide. Pulsa Intro para conectar a lo que escribiste.",
     "Aucun serveur ne correspond. Appuyez sur Entrée pour vous connecter à ce que vous avez tapé.",
     "Nessun server corrisponde. Premi Invio per connetterti a ciò che hai scritto."},
    {"noMatchForms", "No server matches. To connect, type user@host or user@host:port.",
     "Ningún servidor coincide. Para conectar, escribe usuario@host o usuario@host:puerto.",
     "Aucun serveur ne correspond. Pour vous connecter, tapez utilisateur@hôte ou utilisateur@hôte:port.",
     "Nessun server corrisponde. Per collegarti, scrivi utente@host o utente@host:porta."},
    {"searchAll", "Search all vaults", "Buscar en todas las bóvedas", "Chercher dans tous les coffres",
     "Cerca in tutte le cassette"},
    {"filterByTag", "Filter by tag", "Filtrar por etiqueta", "Filtrer par étiquette", "Filtra per tag"},
    {"clearFilter", "Clear filter", "Quitar filtro", "Effacer le filtre", "Cancella filtro"},
    {"serverCount.one", "{n} server", "{n} servidor", "{n} serveur", "{n} server"},
    {"serverCount.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    {"noEnvironment", "No environment", "Sin entorno", "Sans environnement", "Nessun ambiente"},
    {"noTag", "No tag", "Sin etiqueta", "Sans étiquette", "Nessun tag"},
    {"production", "Production", "Producción", "Production", "Produzione"},
    {"staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"development", "Development", "Desarrollo", "Développement", "Sviluppo"},
    {"neverConnected", "Never connected", "Nunca conectado", "Jamais connecté", "Mai connesso"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    {"unencrypted", "Unencrypted", "Sin cifrar", "Non chiffré", "Non cifrato"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"serialConsole", "Serial console", "Consola serie", "Console série", "Console seriale"},
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"containers", "Containers", "Contenedores", "Conteneurs", "Container"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    {"moveToGroup", "Move to group", "Mover a grupo", "Déplacer vers un groupe", "Sposta nel gruppo"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"runCommand", "Run a command…", "Ejecutar un comando…", "Exécuter une commande…", "Esegui un comando…"},
    {"activeSessions", "Active sessions…", "Sesiones activas…", "Sessions actives…", "Sessioni attive…"},
    {"connectNewWindow", "Connect in a new window", "Conectar en una ventana nueva",
     "Se connecter dans une nouvelle fenêtre", "Connetti in una nuova finestra"},
    {"shareWithTeam", "Share with team…", "Compartir con el equipo…", "Partager avec l’équipe…",
     "Condividi con il team…"},
    {"sendCopy", "Send a copy…", "Enviar una copia…", "Envoyer une copie…", "Invia una copia…"},
    {"openGroup", "Open group", "Abrir grupo", "Ouvrir le groupe", "Apri gruppo"},
    {"connectAll", "Connect to all", "Conectar a todos", "Se connecter à tous", "Connetti a tutti"},
    {"newServerHere", "New server in this group", "Nuevo servidor en este grupo", "Nouveau serveur dans ce groupe",
     "Nuovo server in questo gruppo"},
    {"editGroup", "Edit group", "Editar grupo", "Modifier le groupe", "Modifica gruppo"},
    {"openAsWorkgroup", "Open as workgroup", "Abrir como grupo de trabajo", "Ouvrir comme groupe de travail",
     "Apri come gruppo di lavoro"},
    {"runOnAll", "Run a command on all…", "Ejecutar un comando en todos…", "Exécuter une commande sur tous…",
     "Esegui un comando su tutti…"},
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    {"providerSettings", "{name} settings", "Ajustes de {name}", "Réglages {name}", "Impostazioni {name}"},
    {"noGroup", "No group", "Sin grupo", "Aucun groupe", "Nessun gruppo"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"deleteServer", "Delete server", "Eliminar servidor", "Supprimer le serveur", "Elimina server"},
    {"deleteServerText",
     "Move {name} to the trash? Its saved login goes with it. It is deleted for good after 30 days.",
     "¿Mover {name} a la papelera? Su acceso guardado se va con él. Se elimina para siempre a los 30 días.",
     "Mettre {name} à la corbeille ? Sa connexion enregistrée part avec lui. Il est supprimé définitivement après 30 jours.",
     "Spostare {name} nel cestino? Il suo accesso salvato va con lui. Viene eliminato definitivamente dopo 30 giorni."},
    {"deleteGroup", "Delete group", "Eliminar grupo", "Supprimer le groupe", "Elimina gruppo"},
    {"deleteGroupText", "Move {name} to the trash? Its servers stay and leave the group.",
     "¿Mover {name} a la papelera? Sus servidores se quedan y salen del grupo.",
     "Mettre {name} à la corbeille ? Ses serveurs restent et quittent le groupe.",
     "Spostare {name} nel cestino? I suoi server restano ed escono dal gruppo."},
    {"hostCopy", "{name} copy", "{name} copia", "{name} copie", "{name} copia"},
    {"clear", "Clear", "Borrar", "Effacer", "Cancella"},
    {"runCommandBar", "Run command", "Ejecutar comando", "Exécuter une commande", "Esegui comando"},
    {"separateWindows", "Separate windows", "Ventanas separadas", "Fenêtres séparées", "Finestre separate"},
    {"serversSelected.one", "{n} server selected", "{n} servidor seleccionado", "{n} serveur sélectionné",
     "{n} server selezionato"},
    {"serversSelected.other", "{n} servers selected", "{n} servidores seleccionados", "{n} serveurs sélectionnés",
     "{n} server selezionati"},
    {"manyTitle", "Open {n} sessions?", "¿Abrir {n} sesiones?", "Ouvrir {n} sessions ?", "Aprire {n} sessioni?"},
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
