#include "app/workspace/PanelTexts.h"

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
    {"searchCommands", "Search commands", "Buscar comandos", "Rechercher des commandes", "Cerca nei comandi"},
    {"nothingMatches", "Nothing matches.", "Sin resultados.", "Aucun résultat.", "Nessun risultato."},
    {"noCommandsHere", "No commands for this server yet.", "Todavía no hay comandos para este servidor.", "Aucune commande pour ce serveur pour l'instant.", "Ancora nessun comando per questo server."},
    {"historyOff", "Command history is off", "El historial de comandos está desactivado", "L'historique des commandes est désactivé", "La cronologia dei comandi è spenta"},
    {"allHistory", "All history", "Todo el historial", "Tout l'historique", "Tutta la cronologia"},
    {"run", "Run", "Ejecutar", "Exécuter", "Esegui"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"saveAsCommand", "Save as command", "Guardar como comando", "Enregistrer comme commande", "Salva come comando"},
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
    {"removeCommand", "Remove command", "Eliminar comando", "Supprimer la commande", "Rimuovi comando"},
    {"removeMessage", "Move this command to the trash? You have 30 days to restore it.", "¿Mover este comando a la papelera? Tienes 30 días para restaurarlo.", "Mettre cette commande à la corbeille ? Vous avez 30 jours pour la restaurer.", "Spostare questo comando nel cestino? Hai 30 giorni per ripristinarlo."},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"copyOf", "{label} copy", "Copia de {label}", "Copie de {label}", "Copia di {label}"},
    {"runOnProduction", "Run this on production?", "¿Ejecutar esto en producción?", "Exécuter ceci en production ?", "Eseguire questo in produzione?"},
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
    {"thisMac", "This computer", "Este equipo", "Cet ordinateur", "Questo computer"},
    {"searchHint", "Name, address, user or tag", "Nombre, dirección, usuario o etiqueta", "Nom, adresse, utilisateur ou tag", "Nome, indirizzo, utente o tag"},
    {"recent", "Recent", "Recientes", "Récents", "Recenti"},
    {"noMatch", "No server matches.", "Ningún servidor coincide.", "Aucun serveur ne correspond.", "Nessun server corrisponde."},
    {"sortAndGroup", "Sort and group", "Ordenar y agrupar", "Trier et grouper", "Ordina e raggruppa"},
    {"sortBy", "Sort by", "Ordenar por", "Trier par", "Ordina per"},
    {"groupBy", "Group by", "Agrupar por", "Regrouper par", "Raggruppa per"},
    {"group.none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"group.group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"group.environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"group.tag", "Tag", "Etiqueta", "Tag", "Tag"},
    {"group.type", "Type", "Tipo", "Type", "Tipo"},
    {"group.server", "Server", "Servidor", "Serveur", "Server"},
    {"sort.nameAsc", "Name, A to Z", "Nombre, de la A a la Z", "Nom, de A à Z", "Nome, dalla A alla Z"},
    {"sort.nameDesc", "Name, Z to A", "Nombre, de la Z a la A", "Nom, de Z à A", "Nome, dalla Z alla A"},
    {"sort.lastConnected", "Last connected", "Última conexión", "Dernière connexion", "Ultima connessione"},
    {"sort.dateAdded", "Date added", "Fecha de creación", "Date d'ajout", "Data di aggiunta"},
    {"sort.environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"sort.address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"sort.type", "Type", "Tipo", "Type", "Tipo"},
    {"noGroup", "No group", "Sin grupo", "Aucun groupe", "Nessun gruppo"},
    {"noEnvironment", "No environment", "Sin entorno", "Sans environnement", "Nessun ambiente"},
    {"noTag", "No tag", "Sin etiqueta", "Sans tag", "Senza tag"},
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"env.production", "Production", "Producción", "Production", "Produzione"},
    {"env.staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"env.development", "Development", "Desarrollo", "Développement", "Sviluppo"},
    // The new-tab page.
    {"newTab", "New tab", "Nueva pestaña", "Nouvel onglet", "Nuova scheda"},
    {"newTabHint", "Find a server, or type user@host and press Return", "Busca un servidor, o escribe usuario@host y pulsa Intro", "Cherchez un serveur, ou tapez utilisateur@hôte puis Entrée", "Cerca un server, o scrivi utente@host e premi Invio"},
    {"newLocal", "New local terminal", "Nuevo terminal local", "Nouveau terminal local", "Nuovo terminale locale"},
    {"joinShared", "Join a shared session", "Unirse a una sesión compartida", "Rejoindre une session partagée", "Entra in una sessione condivisa"},
    {"pasteLink", "Code or link", "Código o enlace", "Code ou lien", "Codice o link"},
    {"connectTo", "Connect to {target}", "Conectar a {target}", "Se connecter à {target}", "Connetti a {target}"},
    {"notSaved", "Not saved, from what you typed", "No guardado, de lo que has escrito", "Non enregistré, à partir de votre saisie", "Non salvato, da quello che hai scritto"},
    {"workgroups", "Workgroups", "Grupos de trabajo", "Groupes de travail", "Gruppi di lavoro"},
    {"results", "Servers", "Servidores", "Serveurs", "Server"},
    {"noResults", "No results", "Sin resultados", "Aucun résultat", "Nessun risultato"},
    {"noRecent", "Servers you connect to show up here.", "Aquí aparecen los servidores a los que te conectas.", "Les serveurs auxquels vous vous connectez apparaissent ici.", "Qui compaiono i server a cui ti colleghi."},
    {"groups", "Groups", "Grupos", "Groupes", "Gruppi"},
    {"allServers", "All groups", "Todos los grupos", "Tous les groupes", "Tutti i gruppi"},
    {"emptyGroup", "No servers in this group.", "No hay servidores en este grupo.", "Aucun serveur dans ce groupe.", "Nessun server in questo gruppo."},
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
