#include "mobile/snippets/PhoneSnippetTexts.h"

#include "l10n/Plural.h"

#include <array>

namespace mobile::snippets {

namespace {

// clang-format off
const l10n::TextRow snippetTextRows[] = {
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    {"composerTitleOne", "Typing to {n} session", "Escribes a {n} sesión", "Saisie vers {n} session", "Scrivi a {n} sessione"},
    {"composerTitle", "Typing to {n} sessions", "Escribes a {n} sesiones", "Saisie vers {n} sessions", "Scrivi a {n} sessioni"},
    {"composerDone", "Done", "Listo", "OK", "Fine"},
    {"composerPlaceholder", "Command for all of them", "Comando para todas", "Commande pour toutes", "Comando per tutte"},
    {"composerSend", "Send", "Enviar", "Envoyer", "Invia"},
    {"broadcastTitle", "Send to several sessions", "Enviar a varias sesiones", "Envoyer à plusieurs sessions", "Invia a più sessioni"},
    {"broadcastReviewOne", "Send to {n} session?", "¿Enviar a {n} sesión?", "Envoyer à {n} session ?", "Inviare a {n} sessione?"},
    {"broadcastReview", "Send to {n} sessions?", "¿Enviar a {n} sesiones?", "Envoyer à {n} sessions ?", "Inviare a {n} sessioni?"},
    {"broadcastCancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"broadcastBack", "Back", "Atrás", "Retour", "Indietro"},
    {"broadcastPlaceholder", "uptime", "uptime", "uptime", "uptime"},
    {"broadcastCommand", "Command", "Comando", "Commande", "Comando"},
    {"broadcastSessions", "Sessions", "Sesiones", "Sessions", "Sessioni"},
    {"broadcastNone", "Open a session first.", "Abre primero una sesión.", "Ouvrez d'abord une session.", "Apri prima una sessione."},
    {"broadcastChosen", "Chosen", "Elegida", "Choisie", "Scelta"},
    {"broadcastReviewAction", "Review", "Revisar", "Vérifier", "Rivedi"},
    {"broadcastSendOne", "Send to {n} session", "Enviar a {n} sesión", "Envoyer à {n} session", "Invia a {n} sessione"},
    {"broadcastSend", "Send to {n} sessions", "Enviar a {n} sesiones", "Envoyer à {n} sessions", "Invia a {n} sessioni"},
    {"broadcastProductionOne", "{n} of these is a production server.", "{n} de ellas es un servidor de producción.", "{n} d'entre elles est un serveur de production.", "{n} di queste è un server di produzione."},
    {"broadcastProduction", "{n} of these are production servers.", "{n} de ellas son servidores de producción.", "{n} d'entre elles sont des serveurs de production.", "{n} di queste sono server di produzione."},
    {"newCommand", "New command", "Nuevo comando", "Nouvelle commande", "Nuovo comando"},
    {"editCommand", "Edit command", "Editar comando", "Modifier la commande", "Modifica comando"},
    {"searchCommands", "Search commands", "Buscar comandos", "Rechercher des commandes", "Cerca comandi"},
    {"viewAndSort", "View and sort", "Vista y orden", "Affichage et tri", "Vista e ordine"},
    {"emptyTitle", "No commands yet", "Aún no hay comandos", "Aucune commande pour l'instant", "Ancora nessun comando"},
    {"emptyText", "Save a command you use often, then run it from the key bar in any session.", "Guarda un comando que usas a menudo y ejecútalo desde la barra de teclas en cualquier sesión.", "Enregistrez une commande fréquente, puis exécutez-la depuis la barre de touches dans n'importe quelle session.", "Salva un comando che usi spesso, poi eseguilo dalla barra dei tasti in qualsiasi sessione."},
    {"noMatch", "Nothing matches.", "Nada coincide.", "Rien ne correspond.", "Nessuna corrispondenza."},
    {"folders", "Folders", "Carpetas", "Dossiers", "Cartelle"},
    {"count.one", "{n} command", "{n} comando", "{n} commande", "{n} comando"},
    {"count.other", "{n} commands", "{n} comandos", "{n} commandes", "{n} comandi"},
    {"run", "Run…", "Ejecutar…", "Exécuter…", "Esegui…"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    {"share", "Share with team…", "Compartir con el equipo…", "Partager avec l'équipe…", "Condividi con il team…"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"vault", "Vault", "Bóveda", "Coffre", "Vault"},
    {"removeTitle", "Remove command", "Eliminar comando", "Supprimer la commande", "Rimuovi comando"},
    {"removeNamed", "Remove {label}?", "¿Eliminar {label}?", "Supprimer {label}\u00a0?", "Rimuovere {label}?"},
    {"removeTrash", "Move this command to the trash? You have 30 days to restore it.", "¿Mover este comando a la papelera? Tienes 30 días para restaurarlo.", "Mettre cette commande à la corbeille\u00a0? Vous avez 30 jours pour la restaurer.", "Spostare questo comando nel cestino? Hai 30 giorni per ripristinarlo."},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"chooseServersRun", "Run command", "Ejecutar comando", "Exécuter une commande", "Esegui comando"},
    {"vaultMessage", "Everyone in a shared vault can use what you put there.", "Cualquiera en una bóveda compartida puede usar lo que pongas.", "Toute personne dans un coffre partagé peut utiliser ce que vous y mettez.", "Chiunque sia in un vault condiviso può usare ciò che ci metti."},
    {"tunnels", "Tunnels", "Túneles", "Tunnels", "Tunnel"},
    {"newTunnel", "New tunnel", "Nuevo túnel", "Nouveau tunnel", "Nuovo tunnel"},
    {"editTunnel", "Edit tunnel", "Editar túnel", "Modifier le tunnel", "Modifica tunnel"},
    {"searchTunnels", "Search tunnels", "Buscar túneles", "Rechercher des tunnels", "Cerca tunnel"},
    {"tunnelsEmptyTitle", "No tunnels yet", "Aún no hay túneles", "Aucun tunnel pour l'instant", "Ancora nessun tunnel"},
    {"tunnelsEmptyText", "A tunnel lets this device reach a service on a server, such as a database, or the other way round.", "Un túnel permite a este dispositivo llegar a un servicio de un servidor, como una base de datos, o al revés.", "Un tunnel permet à cet appareil d'atteindre un service d'un serveur, comme une base de données, ou l'inverse.", "Un tunnel permette a questo dispositivo di raggiungere un servizio su un server, come un database, o viceversa."},
    {"keepOpen", "Keep the app open to use the tunnel.", "Mantén la app abierta para usar el túnel.", "Gardez l'app ouverte pour utiliser le tunnel.", "Tieni l'app aperta per usare il tunnel."},
    {"kindLocal", "This device to the server", "De este dispositivo al servidor", "De cet appareil au serveur", "Da questo dispositivo al server"},
    {"kindRemote", "The server to this device", "Del servidor a este dispositivo", "Du serveur à cet appareil", "Dal server a questo dispositivo"},
    {"kindDynamic", "SOCKS proxy", "Proxy SOCKS", "Proxy SOCKS", "Proxy SOCKS"},
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    {"noServer", "no server", "sin servidor", "aucun serveur", "nessun server"},
    {"start", "Start", "Iniciar", "Démarrer", "Avvia"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"removeTunnel", "Remove tunnel", "Eliminar túnel", "Supprimer le tunnel", "Rimuovi tunnel"},
    {"removeTunnelText", "Remove this tunnel?", "¿Eliminar este túnel?", "Supprimer ce tunnel\u00a0?", "Rimuovere questo tunnel?"},
    {"direction", "Direction", "Dirección", "Direction", "Direzione"},
    {"server", "Server", "Servidor", "Serveur", "Server"},
    {"chooseServer", "Choose a server", "Elegir un servidor", "Choisir un serveur", "Scegli un server"},
    {"listenOn", "Listen on", "Escuchar en", "Écouter sur", "In ascolto su"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"destination", "Destination", "Destino", "Destination", "Destinazione"},
    {"portRange", "From 1 to 65535", "De 1 a 65535", "De 1 à 65535", "Da 1 a 65535"},
    {"openWarning", "Other devices on your network can use this tunnel. Use 127.0.0.1 to keep it on this device.", "Otros dispositivos de tu red pueden usar este túnel. Usa 127.0.0.1 para mantenerlo en este dispositivo.", "D'autres appareils de votre réseau peuvent utiliser ce tunnel. Utilisez 127.0.0.1 pour le garder sur cet appareil.", "Altri dispositivi nella tua rete possono usare questo tunnel. Usa 127.0.0.1 per tenerlo su questo dispositivo."},
    {"openWarningRemote", "Machines that reach the server can use this tunnel. Use 127.0.0.1 to keep it on the server.", "Las máquinas que llegan al servidor pueden usar este túnel. Usa 127.0.0.1 para mantenerlo en el servidor.", "Les machines qui atteignent le serveur peuvent utiliser ce tunnel. Utilisez 127.0.0.1 pour le garder sur le serveur.", "Le macchine che raggiungono il server possono usare questo tunnel. Usa 127.0.0.1 per tenerlo sul server."},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"serialConsole", "Serial console", "Consola serie", "Console série", "Console seriale"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
};
// clang-format on

const l10n::TextTable &snippetTextTable()
{
    static const l10n::TextTable t(snippetTextRows);
    return t;
}

} // namespace

QString PhoneSnippetTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return snippetTextTable().text(_language, QString::fromLatin1(key), values);
}

QString PhoneSnippetTexts::commandCount(int n) const
{
    static constexpr std::array<l10n::PluralForms, 4> forms{
        {{false, true}, {false, true}, {false, true}, {false, true}}};
    return l10n::pluralText(snippetTextTable(), _language, "count", forms, n, {});
}

} // namespace mobile::snippets
