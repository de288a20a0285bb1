#include "app/hosts/TilesTexts.h"

#include "l10n/Plural.h"

namespace hosts {

namespace {

// clang-format off
constexpr l10n::TextRow tilesRows[] = {
    // Connection marks, badges and notices.
    {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
    {"reconnecting", "Reconnecting...", "Reconectando...", "Reconnexion...", "Riconnessione..."},
    {"unencrypted", "Unencrypted", "Sin cifrar", "Non chiffré", "Non cifrato"},
    {"conflicts.one", "{n} conflict", "{n} conflicto", "{n} conflit", "{n} conflitto"},
    {"conflicts.other", "{n} conflicts", "{n} conflictos", "{n} conflits", "{n} conflitti"},
    // The tiles view.
    {"groups", "Groups", "Grupos", "Groupes", "Gruppi"},
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"noEnvironment", "No environment", "Sin entorno", "Sans environnement", "Nessun ambiente"},
    {"noTag", "No tag", "Sin etiqueta", "Sans étiquette", "Nessuna etichetta"},
    {"thisComputer", "This computer", "Este equipo", "Cet ordinateur", "Questo computer"},
    {"localTerminal", "Local terminal", "Terminal local", "Terminal local", "Terminale locale"},
    {"neverConnected", "Never connected", "Nunca conectado", "Jamais connecté", "Mai connesso"},
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"serverCount.one", "{n} server", "{n} servidor", "{n} serveur", "{n} server"},
    {"serverCount.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    {"groupCount.one", "{n} group", "{n} grupo", "{n} groupe", "{n} gruppo"},
    {"groupCount.other", "{n} groups", "{n} grupos", "{n} groupes", "{n} gruppi"},
    {"noMatch", "No server matches. Press Return to connect to what you typed.", "Ningún servidor coincide. Pulsa Intro para conectar con lo que has escrito.", "Aucun serveur ne correspond. Appuyez sur Entrée pour vous connecter à ce que vous avez saisi.", "Nessun server corrisponde. Premi Invio per collegarti a ciò che hai scritto."},
    {"noMatchForms", "No server matches. To connect, type user@host or user@host:port.",
     "Ningún servidor coincide. Para conectar, escribe usuario@host o usuario@host:puerto.",
     "Aucun serveur ne correspond. Pour vous connecter, tapez utilisateur@hôte ou utilisateur@hôte:port.",
     "Nessun server corrisponde. Per collegarti, scrivi utente@host o utente@host:porta."},
    {"emptyGroup", "This group is empty", "Este grupo está vacío", "Ce groupe est vide", "Questo gruppo è vuoto"},
    {"emptyGroupMessage", "Add a server here, or drag one onto the group.", "Añade un servidor aquí o arrastra uno al grupo.", "Ajoutez un serveur ici ou faites-en glisser un sur le groupe.", "Aggiungi un server qui o trascinane uno sul gruppo."},
    {"addServer", "Add server", "Añadir servidor", "Ajouter un serveur", "Aggiungi server"},
    // List options.
    {"viewAndSort", "View and sort", "Vista y orden", "Affichage et tri", "Vista e ordinamento"},
    {"view", "View", "Vista", "Affichage", "Vista"},
    {"sortBy", "Sort by", "Ordenar por", "Trier par", "Ordina per"},
    {"groupBy", "Group by", "Agrupar por", "Grouper par", "Raggruppa per"},
    {"show", "Show", "Mostrar", "Afficher", "Mostra"},
    {"tiles", "Tiles", "Mosaico", "Vignettes", "Riquadri"},
    {"list", "List", "Lista", "Liste", "Elenco"},
    {"sort.nameAsc", "Name, A to Z", "Nombre, de la A a la Z", "Nom, de A à Z", "Nome, dalla A alla Z"},
    {"sort.nameDesc", "Name, Z to A", "Nombre, de la Z a la A", "Nom, de Z à A", "Nome, dalla Z alla A"},
    {"sort.lastConnected", "Last connected", "Última conexión", "Dernière connexion", "Ultima connessione"},
    {"sort.dateAdded", "Date added", "Fecha de creación", "Date d’ajout", "Data di aggiunta"},
    {"sort.environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"sort.address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"sort.type", "Type", "Tipo", "Type", "Tipo"},
    {"group.none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"group.group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"group.environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"group.tag", "Tag", "Etiqueta", "Étiquette", "Etichetta"},
    {"group.type", "Type", "Tipo", "Type", "Tipo"},
    {"group.server", "Server", "Servidor", "Serveur", "Server"},
    {"showThisComputer", "Show This Computer", "Mostrar este equipo", "Afficher cet ordinateur", "Mostra questo computer"},
    {"serversInGroups", "Show servers in groups", "Mostrar servidores en grupos", "Afficher les serveurs dans les groupes", "Mostra i server nei gruppi"},
    // Security audits.
    {"notChecked", "Not checked", "Sin comprobar", "Non vérifié", "Non controllato"},
    {"checking", "Checking", "Comprobando", "Vérification", "Controllo in corso"},
    {"couldNotCheck", "Could not check", "No se pudo comprobar", "Vérification impossible", "Impossibile controllare"},
    {"serious", "{n} serious", "{n} graves", "{n} graves", "{n} gravi"},
    {"toReview", "{n} to review", "{n} por revisar", "{n} à examiner", "{n} da verificare"},
    {"noIssues", "No issues", "Sin problemas", "Aucun problème", "Nessun problema"},
    {"securityOf", "Security of {name}", "Seguridad de {name}", "Sécurité de {name}", "Sicurezza di {name}"},
    {"nothingToReview", "Nothing to review.", "Nada que revisar.", "Rien à examiner.", "Niente da verificare."},
    {"auditAbout", "Checks what the server offers before you sign in.", "Comprueba lo que ofrece el servidor antes de iniciar sesión.", "Vérifie ce que le serveur propose avant la connexion.", "Controlla ciò che il server offre prima dell’accesso."},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    // Adding and importing.
    {"import", "Import", "Importar", "Importer", "Importa"},
    {"sshConfig", "~/.ssh/config", "~/.ssh/config", "~/.ssh/config", "~/.ssh/config"},
    {"csvFile", "CSV file", "Archivo CSV", "Fichier CSV", "File CSV"},
    {"puttySessions", "PuTTY sessions (.reg)", "Sesiones de PuTTY (.reg)", "Sessions PuTTY (.reg)", "Sessioni PuTTY (.reg)"},
    {"fromCloud", "From the cloud", "Desde la nube", "Depuis le cloud", "Dal cloud"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"importSshConfig", "Import ~/.ssh/config", "Importar ~/.ssh/config", "Importer ~/.ssh/config", "Importa ~/.ssh/config"},
    {"importCsv", "Import CSV file", "Importar archivo CSV", "Importer un fichier CSV", "Importa file CSV"},
    {"importPutty", "Import PuTTY sessions (.reg)", "Importar sesiones de PuTTY (.reg)", "Importer des sessions PuTTY (.reg)", "Importa sessioni PuTTY (.reg)"},
    {"importFrom", "Import from {name}", "Importar desde {name}", "Importer depuis {name}", "Importa da {name}"},
    {"showSkipped", "Show", "Mostrar", "Afficher", "Mostra"},
    {"skippedTitle", "What was left out", "Lo que se dejó fuera", "Ce qui a été laissé de côté", "Cosa è stato tralasciato"},
    {"noteNoAddress", "{host}: no address to connect to; not imported", "{host}: sin dirección a la que conectar; no se importó", "{host} : aucune adresse où se connecter ; non importé", "{host}: nessun indirizzo a cui collegarsi; non importato"},
    {"noteAgent", "{host}: agent forwarding left out", "{host}: se dejó fuera el reenvío del agente", "{host} : transfert de l’agent laissé de côté", "{host}: inoltro dell’agente tralasciato"},
    {"noteForward", "{host}: the forwarding of port {detail} left out", "{host}: se dejó fuera el reenvío del puerto {detail}", "{host} : redirection du port {detail} laissée de côté", "{host}: inoltro della porta {detail} tralasciato"},
    {"noteKeyFile", "{host}: key file {detail} not read", "{host}: no se leyó el archivo de clave {detail}", "{host} : fichier de clé {detail} non lu", "{host}: file di chiave {detail} non letto"},
    {"noteNotAKey", "{detail}: not an SSH private key, not loaded", "{detail}: no es una clave privada SSH, no se cargó", "{detail} : pas une clé privée SSH, non chargée", "{detail}: non è una chiave privata SSH, non caricata"},
    {"noteKeyShared", "{detail}: a private key is not copied into a shared vault", "{detail}: una clave privada no se copia en una bóveda compartida", "{detail} : une clé privée n’est pas copiée dans un coffre partagé", "{detail}: una chiave privata non viene copiata in una cassetta condivisa"},
    {"nothingImported", "Nothing was imported: {error}", "No se importó nada: {error}", "Rien n’a été importé : {error}", "Non è stato importato nulla: {error}"},
    {"puttyKeyFiles", "These sessions use a key file on the Windows computer. Add the key in Keys, then choose it in the server.", "Estas sesiones usan un archivo de clave del equipo Windows. Añade la clave en Claves y elígela en el servidor.", "Ces sessions utilisent un fichier de clé de l’ordinateur Windows. Ajoutez la clé dans Clés, puis choisissez-la dans le serveur.", "Queste sessioni usano un file di chiave del computer Windows. Aggiungi la chiave in Chiavi, poi sceglila nel server."},
    {"fileTooLarge", "The file is larger than 4 MB.", "El archivo supera los 4 MB.", "Le fichier dépasse 4 Mo.", "Il file supera i 4 MB."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(tilesRows);
    return texts;
}

} // namespace

TilesTexts::TilesTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString TilesTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

bool TilesTexts::has(const QString &key) const { return table().has(key); }

QString TilesTexts::count(const QString &key, qint64 n) const
{
    const bool one = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One;
    return table().text(_language, key + (one ? QStringLiteral(".one") : QStringLiteral(".other")),
                        {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace hosts
