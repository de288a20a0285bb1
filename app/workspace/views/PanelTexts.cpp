#include "app/workspace/views/PanelTexts.h"
#include "l10n/gen/Shared.h"

namespace workspace {

namespace {

// clang-format off
constexpr l10n::TextRow panelRows[] = {
    // The side panel's page tabs and the history page.
    {"server", "Server", "Servidor", "Serveur", "Server"},
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    {"history", "History", "Historial", "Historique", "Cronologia"},
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"containers", "Containers", "Contenedores", "Conteneurs", "Container"},
    {"appearance", "Appearance", "Apariencia", "Apparence", "Aspetto"},
    l10n::rowOf("searchCommands", l10n::shared::searchCommands),
    l10n::rowOf("nothingMatches", l10n::shared::nothingMatches),
    l10n::rowOf("noCommandsHere", l10n::shared::noCommandsServer),
    l10n::rowOf("historyOff", l10n::shared::historyOff),
    {"allHistory", "All history", "Todo el historial", "Tout l'historique", "Tutta la cronologia"},
    {"run", "Run", "Ejecutar", "Exécuter", "Esegui"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    l10n::rowOf("saveAsCommand", l10n::shared::saveAsCommand),
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    // The saved commands page.
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    {"searchSaved", "Search saved commands", "Buscar un comando", "Rechercher une commande", "Cerca nei comandi salvati"},
    {"newCommand", "New command", "Nuevo comando", "Nouvelle commande", "Nuovo comando"},
    {"savedEmpty", "Save the commands you use often: one tap writes them in the terminal.", "Guarda los comandos que usas a menudo: un toque los escribe en el terminal.", "Enregistrez les commandes que vous utilisez souvent : un toucher les écrit dans le terminal.", "Salva i comandi che usi spesso: un tocco li scrive nel terminale."},
    {"forThisServer", "For this server", "Para este servidor", "Pour ce serveur", "Per questo server"},
    {"allCommands", "All commands", "Todos los comandos", "Toutes les commandes", "Tutti i comandi"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    l10n::rowOf("removeCommand", l10n::shared::removeTitle),
    l10n::rowOf("removeMessage", l10n::shared::removeTrash),
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    l10n::rowOf("copyOf", l10n::shared::copyOf),
    l10n::rowOf("runOnProduction", l10n::shared::runOnProduction),
    {"runIt", "Run it", "Ejecutar", "Exécuter", "Esegui"},
    {"onHost", "On {name}", "En {name}", "Sur {name}", "Su {name}"},
    // The appearance page.
    {"font", "Font", "Fuente", "Police", "Font"},
    {"textSize", "Text size", "Tamaño del texto", "Taille du texte", "Dimensione testo"},
    {"myThemes", "My themes", "Mis temas", "Mes thèmes", "I miei temi"},
    {"productThemes", "Quorvane themes", "Temas Quorvane", "Thèmes Quorvane", "Temi Quorvane"},
    {"otherThemes", "Other themes", "Otros temas", "Autres thèmes", "Altri temi"},
    {"searchThemes", "Search themes", "Buscar un tema", "Rechercher un thème", "Cerca un tema"},
    {"dark", "Dark", "Oscuros", "Sombres", "Scuri"},
    {"light", "Light", "Claros", "Clairs", "Chiari"},
    // The server picker.
    l10n::rowOf("thisMac", l10n::shared::thisComputer),
    l10n::rowOf("searchHint", l10n::shared::nameAddressUserOr),
    {"recent", "Recent", "Recientes", "Récents", "Recenti"},
    l10n::rowOf("noMatch", l10n::shared::noMatch),
    l10n::rowOf("sortAndGroup", l10n::shared::sortAndGroup),
    {"sortBy", "Sort by", "Ordenar por", "Trier par", "Ordina per"},
    {"groupBy", "Group by", "Agrupar por", "Regrouper par", "Raggruppa per"},
    {"group.none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"group.group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"group.environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"group.tag", "Tag", "Etiqueta", "Tag", "Tag"},
    {"group.type", "Type", "Tipo", "Type", "Tipo"},
    {"group.server", "Server", "Servidor", "Serveur", "Server"},
    l10n::rowOf("sort.nameAsc", l10n::shared::sortNameAsc),
    l10n::rowOf("sort.nameDesc", l10n::shared::sortNameDesc),
    l10n::rowOf("sort.lastConnected", l10n::shared::hLastConnected),
    {"sort.dateAdded", "Date added", "Fecha de creación", "Date d'ajout", "Data di aggiunta"},
    {"sort.environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"sort.address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"sort.type", "Type", "Tipo", "Type", "Tipo"},
    {"noGroup", "No group", "Sin grupo", "Aucun groupe", "Nessun gruppo"},
    l10n::rowOf("noEnvironment", l10n::shared::noEnvironment),
    {"noTag", "No tag", "Sin etiqueta", "Sans tag", "Senza tag"},
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"env.production", "Production", "Producción", "Production", "Produzione"},
    {"env.staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"env.development", "Development", "Desarrollo", "Développement", "Sviluppo"},
    // The new-tab page.
    {"newTab", "New tab", "Nueva pestaña", "Nouvel onglet", "Nuova scheda"},
    l10n::rowOf("newTabHint", l10n::shared::newTabHint),
    l10n::rowOf("newLocal", l10n::shared::newLocal),
    l10n::rowOf("joinShared", l10n::shared::joinShared),
    l10n::rowOf("pasteLink", l10n::shared::pasteLink),
    l10n::rowOf("connectTo", l10n::shared::connectTo),
    l10n::rowOf("notSaved", l10n::shared::notSavedFromWhat),
    {"workgroups", "Workgroups", "Grupos de trabajo", "Groupes de travail", "Gruppi di lavoro"},
    {"results", "Servers", "Servidores", "Serveurs", "Server"},
    {"noResults", "No results", "Sin resultados", "Aucun résultat", "Nessun risultato"},
    l10n::rowOf("noRecent", l10n::shared::noRecent),
    {"groups", "Groups", "Grupos", "Groupes", "Gruppi"},
    {"allServers", "All groups", "Todos los grupos", "Tous les groupes", "Tutti i gruppi"},
    l10n::rowOf("emptyGroup", l10n::shared::emptyGroup),
    {"badTarget", "Type user@host, optionally with -p and a port from 1 to 65535; an IPv6 address goes in brackets.", "Escribe usuario@host, si quieres con -p y un puerto de 1 a 65535; una dirección IPv6 va entre corchetes.", "Tapez utilisateur@hôte, éventuellement avec -p et un port de 1 à 65535 ; une adresse IPv6 se met entre crochets.", "Scrivi utente@host, eventualmente con -p e una porta da 1 a 65535; un indirizzo IPv6 va tra parentesi quadre."},
    {"never", "Never", "Nunca", "Jamais", "Mai"},
    {"justNow", "Just now", "Ahora mismo", "À l'instant", "Adesso"},
    {"minAgo", "{n} min ago", "hace {n} min", "il y a {n} min", "{n} min fa"},
    {"hAgo", "{n} h ago", "hace {n} h", "il y a {n} h", "{n} h fa"},
    {"dAgo", "{n} d ago", "hace {n} d", "il y a {n} j", "{n} g fa"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(panelRows);
    return texts;
}

} // namespace

PanelTexts::PanelTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString PanelTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

} // namespace workspace
