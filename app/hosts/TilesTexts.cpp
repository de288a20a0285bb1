#include "app/hosts/TilesTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace hosts {

namespace {

// clang-format off
constexpr l10n::TextRow tilesRows[] = {
    // Connection marks, badges and notices.
    {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
    l10n::rowOf("reconnecting", l10n::shared::reconnecting),
    l10n::rowOf("conflicts.one", l10n::shared::nConflict),
    l10n::rowOf("conflicts.other", l10n::shared::nConflicts),
    // The tiles view.
    {"groups", "Groups", "Grupos", "Groupes", "Gruppi"},
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    l10n::rowOf("noEnvironment", l10n::shared::noEnvironment),
    {"noTag", "No tag", "Sin etiqueta", "Sans étiquette", "Nessuna etichetta"},
    l10n::rowOf("thisComputer", l10n::shared::thisComputer),
    l10n::rowOf("localTerminal", l10n::shared::localTerminal),
    l10n::rowOf("neverConnected", l10n::shared::neverConnected),
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"serverCount.one", "{n} server", "{n} servidor", "{n} serveur", "{n} server"},
    {"serverCount.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    {"groupCount.one", "{n} group", "{n} grupo", "{n} groupe", "{n} gruppo"},
    {"groupCount.other", "{n} groups", "{n} grupos", "{n} groupes", "{n} gruppi"},
    l10n::rowOf("noMatch", l10n::shared::noServerMatchesPress),
    l10n::rowOf("noMatchForms", l10n::shared::noMatchForms),
    l10n::rowOf("emptyGroup", l10n::shared::groupEmptyTitle),
    l10n::rowOf("emptyGroupMessage", l10n::shared::emptyGroupMessage),
    {"addServer", "Add server", "Añadir servidor", "Ajouter un serveur", "Aggiungi server"},
    // List options.
    l10n::rowOf("viewAndSort", l10n::shared::viewAndSort),
    {"view", "View", "Vista", "Affichage", "Vista"},
    {"sortBy", "Sort by", "Ordenar por", "Trier par", "Ordina per"},
    {"groupBy", "Group by", "Agrupar por", "Grouper par", "Raggruppa per"},
    {"show", "Show", "Mostrar", "Afficher", "Mostra"},
    {"tiles", "Tiles", "Mosaico", "Vignettes", "Riquadri"},
    {"list", "List", "Lista", "Liste", "Elenco"},
    l10n::rowOf("sort.nameAsc", l10n::shared::sortNameAsc),
    l10n::rowOf("sort.nameDesc", l10n::shared::sortNameDesc),
    l10n::rowOf("sort.lastConnected", l10n::shared::hLastConnected),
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
    l10n::rowOf("serversInGroups", l10n::shared::serversInGroups),
    // Security audits.
    {"notChecked", "Not checked", "Sin comprobar", "Non vérifié", "Non controllato"},
    {"checking", "Checking", "Comprobando", "Vérification", "Controllo in corso"},
    l10n::rowOf("couldNotCheck", l10n::shared::couldNotCheck),
    {"serious", "{n} serious", "{n} graves", "{n} graves", "{n} gravi"},
    l10n::rowOf("toReview", l10n::shared::toReview),
    {"noIssues", "No issues", "Sin problemas", "Aucun problème", "Nessun problema"},
    {"securityOf", "Security of {name}", "Seguridad de {name}", "Sécurité de {name}", "Sicurezza di {name}"},
    {"nothingToReview", "Nothing to review.", "Nada que revisar.", "Rien à examiner.", "Niente da verificare."},
    l10n::rowOf("auditAbout", l10n::shared::auditAbout),
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    // Adding and importing.
    {"import", "Import", "Importar", "Importer", "Importa"},
    l10n::rowOf("sshConfig", l10n::shared::sshConfig),
    {"csvFile", "CSV file", "Archivo CSV", "Fichier CSV", "File CSV"},
    l10n::rowOf("puttySessions", l10n::shared::puttySessions),
    l10n::rowOf("fromCloud", l10n::shared::fromCloud),
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    l10n::rowOf("importSshConfig", l10n::shared::importSshConfig),
    l10n::rowOf("importCsv", l10n::shared::importCsv),
    l10n::rowOf("importPutty", l10n::shared::importPutty),
    {"importFrom", "Import from {name}", "Importar desde {name}", "Importer depuis {name}", "Importa da {name}"},
    {"showSkipped", "Show", "Mostrar", "Afficher", "Mostra"},
    {"skippedTitle", "What was left out", "Lo que se dejó fuera", "Ce qui a été laissé de côté", "Cosa è stato tralasciato"},
    {"noteNoAddress", "{host}: no address to connect to; not imported", "{host}: sin dirección a la que conectar; no se importó", "{host} : aucune adresse où se connecter ; non importé", "{host}: nessun indirizzo a cui collegarsi; non importato"},
    {"noteAgent", "{host}: agent forwarding left out", "{host}: se dejó fuera el reenvío del agente", "{host} : transfert de l’agent laissé de côté", "{host}: inoltro dell’agente tralasciato"},
    {"noteForward", "{host}: the forwarding of port {detail} left out", "{host}: se dejó fuera el reenvío del puerto {detail}", "{host} : redirection du port {detail} laissée de côté", "{host}: inoltro della porta {detail} tralasciato"},
    {"noteKeyFile", "{host}: key file {detail} not read", "{host}: no se leyó el archivo de clave {detail}", "{host} : fichier de clé {detail} non lu", "{host}: file di chiave {detail} non letto"},
    {"noteNotAKey", "{detail}: not an SSH private key, not loaded", "{detail}: no es una clave privada SSH, no se cargó", "{detail} : pas une clé privée SSH, non chargée", "{detail}: non è una chiave privata SSH, non caricata"},
    {"noteKeyShared", "{detail}: a private key is not copied into a shared vault", "{detail}: una clave privada no se copia en una bóveda compartida", "{detail} : une clé privée n’est pas copiée dans un coffre partagé", "{detail}: una chiave privata non viene copiata in una cassetta condivisa"},
    l10n::rowOf("nothingImported", l10n::shared::nothingImported),
    l10n::rowOf("puttyKeyFiles", l10n::shared::puttyKeyFiles),
    l10n::rowOf("fileTooLarge", l10n::shared::fileTooLarge),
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
