#include "app/snippets/tunnels/TunnelTexts.h"

namespace snippets {

namespace {

const l10n::TextRow rows[] = {
    // The manager
    {"chooseHost", "Choose a host for this rule", "Elige un host para esta regla",
     "Choisissez un hôte pour cette règle", "Scegli un host per questa regola"},
    {"setDestination", "Set the destination address and port", "Define la dirección y el puerto de destino",
     "Définissez l'adresse et le port de destination", "Imposta indirizzo e porta di destinazione"},
    {"exposedRefused", "Not opened: this tunnel listens beyond loopback and was not confirmed on this device.",
     "No se abrió: este túnel escucha más allá de loopback y no se confirmó en este dispositivo.",
     "Non ouvert : ce tunnel écoute au-delà de la boucle locale et n'a pas été confirmé sur cet appareil.",
     "Non aperto: questo tunnel è in ascolto oltre il loopback e non è stato confermato su questo dispositivo."},
    // The exposure question
    {"exposedTitle", "Open this tunnel to the network?", "¿Abrir este túnel a la red?", "Ouvrir ce tunnel au réseau ?",
     "Aprire questo tunnel alla rete?"},
    {"exposedLocal",
     "{name} listens on {address} on this computer. Other devices on your network can use it to reach {server}.",
     "{name} escucha en {address} en este ordenador. Otros dispositivos de tu red pueden usarlo para llegar a {server}.",
     "{name} écoute sur {address} sur cet ordinateur. D'autres appareils de votre réseau peuvent l'utiliser pour "
     "atteindre {server}.",
     "{name} è in ascolto su {address} su questo computer. Altri dispositivi della tua rete possono usarlo per "
     "raggiungere {server}."},
    {"exposedRemote",
     "{name} asks {server} to listen on {address}. Other machines that reach {server} can use it to reach this "
     "computer.",
     "{name} pide a {server} que escuche en {address}. Otras máquinas que llegan a {server} pueden usarlo para llegar "
     "a este ordenador.",
     "{name} demande à {server} d'écouter sur {address}. D'autres machines qui atteignent {server} peuvent "
     "l'utiliser pour atteindre cet ordinateur.",
     "{name} chiede a {server} di ascoltare su {address}. Altre macchine che raggiungono {server} possono usarlo per "
     "raggiungere questo computer."},
    {"exposedOpen", "Open", "Abrir", "Ouvrir", "Apri"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"newTunnel", "New tunnel", "Nuevo túnel", "Nouveau tunnel", "Nuovo tunnel"},
    {"noServer", "no server", "ningún servidor", "aucun serveur", "nessun server"},
    // The desktop page
    {"tunnels", "Tunnels", "Túneles", "Tunnels", "Tunnel"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"status", "Status", "Estado", "État", "Stato"},
    {"route", "Route", "Ruta", "Trajet", "Percorso"},
    {"open", "Open", "Abierto", "Ouvert", "Aperto"},
    {"opening", "Opening", "Abriendo", "Ouverture", "In apertura"},
    {"closed", "Closed", "Cerrado", "Fermé", "Chiuso"},
    {"failed", "Failed", "Error", "Échec", "Errore"},
    {"start", "Start", "Iniciar", "Démarrer", "Avvia"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"removeTitle", "Remove tunnel", "Eliminar túnel", "Supprimer le tunnel", "Rimuovi tunnel"},
    {"removeText", "Remove this tunnel?", "¿Eliminar este túnel?", "Supprimer ce tunnel ?", "Rimuovere questo tunnel?"},
    {"emptyTitle", "No tunnels yet", "Aún no hay túneles", "Aucun tunnel pour l'instant", "Ancora nessun tunnel"},
    {"emptyText",
     "A tunnel lets this computer reach a service on a server, such as a database, or the other way round.",
     "Un túnel permite que este ordenador acceda a un servicio de un servidor, como una base de datos, o al revés.",
     "Un tunnel permet à cet ordinateur d'atteindre un service sur un serveur, comme une base de données, ou l'inverse.",
     "Un tunnel permette a questo computer di raggiungere un servizio su un server, come un database, o il contrario."},
    {"routeLocal", "{bind} to {destination} through {host}", "{bind} a {destination} a través de {host}",
     "{bind} vers {destination} via {host}", "{bind} verso {destination} tramite {host}"},
    {"routeRemote", "{host} port {port} to {destination}", "{host} puerto {port} a {destination}",
     "{host} port {port} vers {destination}", "{host} porta {port} verso {destination}"},
    {"routeDynamic", "SOCKS on {bind} through {host}", "SOCKS en {bind} a través de {host}",
     "SOCKS sur {bind} via {host}", "SOCKS su {bind} tramite {host}"},
    {"copyName", "{name} copy", "Copia de {name}", "Copie de {name}", "Copia di {name}"},
    // The inspector
    {"general", "General", "General", "Général", "Generale"},
    {"direction", "Direction", "Dirección", "Direction", "Direzione"},
    {"kindLocal", "This computer to the server", "De este ordenador al servidor", "De cet ordinateur vers le serveur",
     "Da questo computer al server"},
    {"kindRemote", "The server to this computer", "Del servidor a este ordenador", "Du serveur vers cet ordinateur",
     "Dal server a questo computer"},
    {"kindDynamic", "SOCKS proxy", "Proxy SOCKS", "Proxy SOCKS", "Proxy SOCKS"},
    {"server", "Server", "Servidor", "Serveur", "Server"},
    {"chooseServer", "Choose a server", "Elegir un servidor", "Choisir un serveur", "Scegli un server"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"listenOn", "Listen on", "Escuchar en", "Écouter sur", "In ascolto su"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"portRange", "From 1 to 65535", "De 1 a 65535", "De 1 à 65535", "Da 1 a 65535"},
    {"openWarning", "Other devices on your network can use this tunnel. Use 127.0.0.1 to keep it on this computer.",
     "Otros dispositivos de tu red pueden usar este túnel. Usa 127.0.0.1 para mantenerlo en este ordenador.",
     "D'autres appareils de votre réseau peuvent utiliser ce tunnel. Utilisez 127.0.0.1 pour le garder sur cet "
     "ordinateur.",
     "Altri dispositivi nella tua rete possono usare questo tunnel. Usa 127.0.0.1 per tenerlo su questo computer."},
    {"openWarningRemote", "Machines that reach the server can use this tunnel. Use 127.0.0.1 to keep it on the server.",
     "Las máquinas que llegan al servidor pueden usar este túnel. Usa 127.0.0.1 para mantenerlo en el servidor.",
     "Les machines qui atteignent le serveur peuvent utiliser ce tunnel. Utilisez 127.0.0.1 pour le garder sur le "
     "serveur.",
     "Le macchine che raggiungono il server possono usare questo tunnel. Usa 127.0.0.1 per tenerlo sul server."},
    {"destination", "Destination", "Destino", "Destination", "Destinazione"},
    {"advanced", "Advanced", "Avanzado", "Avancé", "Avanzate"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

QString TunnelTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

} // namespace snippets
