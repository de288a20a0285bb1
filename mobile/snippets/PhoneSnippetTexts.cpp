#include "mobile/snippets/PhoneSnippetTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

#include <array>

namespace mobile::snippets {

namespace {

// clang-format off
const l10n::TextRow snippetTextRows[] = {
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    l10n::rowOf("composerTitleOne", l10n::shared::typingToOne),
    l10n::rowOf("composerTitle", l10n::shared::typingToMany),
    {"composerDone", "Done", "Listo", "OK", "Fine"},
    l10n::rowOf("composerPlaceholder", l10n::shared::commandForAll),
    {"composerSend", "Send", "Enviar", "Envoyer", "Invia"},
    l10n::rowOf("broadcastTitle", l10n::shared::broadcastTitle),
    l10n::rowOf("broadcastReviewOne", l10n::shared::review1),
    l10n::rowOf("broadcastReview", l10n::shared::reviewN),
    {"broadcastCancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"broadcastBack", "Back", "Atrás", "Retour", "Indietro"},
    {"broadcastPlaceholder", "uptime", "uptime", "uptime", "uptime"},
    {"broadcastCommand", "Command", "Comando", "Commande", "Comando"},
    {"broadcastSessions", "Sessions", "Sesiones", "Sessions", "Sessioni"},
    l10n::rowOf("broadcastNone", l10n::shared::none),
    {"broadcastChosen", "Chosen", "Elegida", "Choisie", "Scelta"},
    {"broadcastReviewAction", "Review", "Revisar", "Vérifier", "Rivedi"},
    l10n::rowOf("broadcastSendOne", l10n::shared::send1),
    l10n::rowOf("broadcastSend", l10n::shared::sendN),
    l10n::rowOf("broadcastProductionOne", l10n::shared::production1),
    l10n::rowOf("broadcastProduction", l10n::shared::productionN),
    {"newCommand", "New command", "Nuevo comando", "Nouvelle commande", "Nuovo comando"},
    {"editCommand", "Edit command", "Editar comando", "Modifier la commande", "Modifica comando"},
    l10n::rowOf("searchCommands", l10n::shared::searchCommands),
    l10n::rowOf("viewAndSort", l10n::shared::viewAndSort),
    l10n::rowOf("emptyTitle", l10n::shared::emptyTitle),
    l10n::rowOf("emptyText", l10n::shared::emptyText),
    l10n::rowOf("noMatch", l10n::shared::nothingMatches),
    {"folders", "Folders", "Carpetas", "Dossiers", "Cartelle"},
    {"count.one", "{n} command", "{n} comando", "{n} commande", "{n} comando"},
    l10n::rowOf("count.other", l10n::shared::nCommands),
    {"run", "Run…", "Ejecutar…", "Exécuter…", "Esegui…"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    l10n::rowOf("share", l10n::shared::shareWithTeam),
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"vault", "Vault", "Bóveda", "Coffre", "Vault"},
    l10n::rowOf("removeTitle", l10n::shared::removeTitle),
    l10n::rowOf("removeNamed", l10n::shared::removeNamed),
    l10n::rowOf("removeTrash", l10n::shared::removeTrash),
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"chooseServersRun", "Run command", "Ejecutar comando", "Exécuter une commande", "Esegui comando"},
    l10n::rowOf("vaultMessage", l10n::shared::vaultMessage),
    {"tunnels", "Tunnels", "Túneles", "Tunnels", "Tunnel"},
    {"newTunnel", "New tunnel", "Nuevo túnel", "Nouveau tunnel", "Nuovo tunnel"},
    {"editTunnel", "Edit tunnel", "Editar túnel", "Modifier le tunnel", "Modifica tunnel"},
    {"searchTunnels", "Search tunnels", "Buscar túneles", "Rechercher des tunnels", "Cerca tunnel"},
    l10n::rowOf("tunnelsEmptyTitle", l10n::shared::tunnelsEmptyTitle),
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
    l10n::rowOf("removeTunnel", l10n::shared::removeTunnel),
    l10n::rowOf("removeTunnelText", l10n::shared::removeTunnelText),
    {"direction", "Direction", "Dirección", "Direction", "Direzione"},
    {"server", "Server", "Servidor", "Serveur", "Server"},
    l10n::rowOf("chooseServer", l10n::shared::chooseServer),
    {"listenOn", "Listen on", "Escuchar en", "Écouter sur", "In ascolto su"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"destination", "Destination", "Destino", "Destination", "Destinazione"},
    l10n::rowOf("portRange", l10n::shared::portRange),
    {"openWarning", "Other devices on your network can use this tunnel. Use 127.0.0.1 to keep it on this device.", "Otros dispositivos de tu red pueden usar este túnel. Usa 127.0.0.1 para mantenerlo en este dispositivo.", "D'autres appareils de votre réseau peuvent utiliser ce tunnel. Utilisez 127.0.0.1 pour le garder sur cet appareil.", "Altri dispositivi nella tua rete possono usare questo tunnel. Usa 127.0.0.1 per tenerlo su questo dispositivo."},
    l10n::rowOf("openWarningRemote", l10n::shared::openWarningRemote),
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    l10n::rowOf("serialConsole", l10n::shared::serialConsole),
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
