#include "app/tunnels/service/TunnelTexts.h"
#include "l10n/gen/Shared.h"

namespace tunnels {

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
    l10n::rowOf("removeTitle", l10n::shared::removeTunnel),
    l10n::rowOf("removeText", l10n::shared::removeTunnelText),
    l10n::rowOf("emptyTitle", l10n::shared::tunnelsEmptyTitle),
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
    l10n::rowOf("chooseServer", l10n::shared::chooseServer),
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"listenOn", "Listen on", "Escuchar en", "Écouter sur", "In ascolto su"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    l10n::rowOf("portRange", l10n::shared::portRange),
    {"openWarning", "Other devices on your network can use this tunnel. Use 127.0.0.1 to keep it on this computer.",
     "Otros dispositivos de tu red pueden usar este túnel. Usa 127.0.0.1 para mantenerlo en este ordenador.",
     "D'autres appareils de votre réseau peuvent utiliser ce tunnel. Utilisez 127.0.0.1 pour le garder sur cet "
     "ordinateur.",
     "Altri dispositivi nella tua rete possono usare questo tunnel. Usa 127.0.0.1 per tenerlo su questo computer."},
    l10n::rowOf("openWarningRemote", l10n::shared::openWarningRemote),
    {"destination", "Destination", "Destino", "Destination", "Destinazione"},
    {"advanced", "Advanced", "Avanzado", "Avancé", "Avanzate"},
    // The wizard
    l10n::rowOf("wizStepKind", l10n::shared::wizStepKind),
    {"wizStepServer", "Server", "Servidor", "Serveur", "Server"},
    {"wizStepPorts", "Ports", "Puertos", "Ports", "Porte"},
    {"wizLocal", "Local", "Local", "Local", "Locale"},
    {"wizLocalText", "Reach a service of the server, or of a machine only the server can see, from this computer.",
     "Llega desde este ordenador a un servicio del servidor, o de una máquina que solo ve el servidor.",
     "Atteindre depuis cet ordinateur un service du serveur, ou d'une machine que seul le serveur voit.",
     "Raggiungi da questo computer un servizio del server, o di una macchina che vede solo il server."},
    {"wizLocalExample", "Example: the server's database on port 5432 answers at 127.0.0.1:5432 on this computer.",
     "Ejemplo: la base de datos del servidor en el puerto 5432 responde en 127.0.0.1:5432 en este ordenador.",
     "Exemple : la base de données du serveur sur le port 5432 répond à 127.0.0.1:5432 sur cet ordinateur.",
     "Esempio: il database del server sulla porta 5432 risponde a 127.0.0.1:5432 su questo computer."},
    {"wizRemote", "Remote", "Remoto", "Distant", "Remoto"},
    {"wizRemoteText", "Let the server reach a service running on this computer.",
     "Deja que el servidor llegue a un servicio que se ejecuta en este ordenador.",
     "Permettre au serveur d'atteindre un service qui tourne sur cet ordinateur.",
     "Fai raggiungere al server un servizio che gira su questo computer."},
    {"wizRemoteExample", "Example: a web app on this computer at port 3000 answers at port 8080 on the server.",
     "Ejemplo: una app web en este ordenador en el puerto 3000 responde en el puerto 8080 del servidor.",
     "Exemple : une app web sur cet ordinateur au port 3000 répond au port 8080 du serveur.",
     "Esempio: un'app web su questo computer alla porta 3000 risponde alla porta 8080 del server."},
    l10n::rowOf("wizDynamic", l10n::shared::wizDynamic),
    l10n::rowOf("wizDynamicText", l10n::shared::wizDynamicText),
    l10n::rowOf("wizDynamicExample", l10n::shared::wizDynamicExample),
    l10n::rowOf("wizServerText", l10n::shared::wizServerText),
    l10n::rowOf("wizNameHint", l10n::shared::wizNameHint),
    {"wizPortsLocal",
     "The port opens on this computer, for this computer only. The address is as seen from the server: localhost is "
     "the server itself.",
     "El puerto se abre en este ordenador, solo para este ordenador. La dirección se ve desde el servidor: localhost "
     "es el propio servidor.",
     "Le port s'ouvre sur cet ordinateur, pour cet ordinateur seulement. L'adresse est vue depuis le serveur : "
     "localhost est le serveur lui-même.",
     "La porta si apre su questo computer, solo per questo computer. L'indirizzo è visto dal server: localhost è il "
     "server stesso."},
    {"wizPortsRemote",
     "The port opens on the server. Connections to it come to this address and port, as seen from this computer.",
     "El puerto se abre en el servidor. Las conexiones llegan a esta dirección y puerto, vistos desde este ordenador.",
     "Le port s'ouvre sur le serveur. Les connexions arrivent à cette adresse et ce port, vus depuis cet ordinateur.",
     "La porta si apre sul server. Le connessioni arrivano a questo indirizzo e porta, visti da questo computer."},
    {"wizPortsDynamic", "The port opens on this computer. Point the app's SOCKS proxy to it.",
     "El puerto se abre en este ordenador. Pon ahí el proxy SOCKS de la app.",
     "Le port s'ouvre sur cet ordinateur. Réglez-y le proxy SOCKS de l'app.",
     "La porta si apre su questo computer. Imposta lì il proxy SOCKS dell'app."},
    {"wizMacPort", "Port on this computer", "Puerto en este ordenador", "Port sur cet ordinateur",
     "Porta su questo computer"},
    l10n::rowOf("wizServerPort", l10n::shared::wizServerPort),
    l10n::rowOf("wizServerTarget", l10n::shared::wizServerTarget),
    {"wizMacTarget", "Address seen from this computer", "Dirección vista desde este ordenador",
     "Adresse vue de cet ordinateur", "Indirizzo visto da questo computer"},
    {"wizStartNow", "Open it now", "Abrirlo ahora", "L'ouvrir maintenant", "Aprilo subito"},
    l10n::rowOf("wizSkip", l10n::shared::wizSkip),
    {"wizNext", "Next", "Siguiente", "Suivant", "Avanti"},
    {"wizCreate", "Create", "Crear", "Créer", "Crea"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    // The list options
    {"kindWordLocal", "Local", "Local", "Local", "Locale"},
    {"kindWordRemote", "Remote", "Remoto", "Distant", "Remoto"},
    {"kindWordDynamic", "Dynamic", "Dinámico", "Dynamique", "Dinamico"},
    {"noServerSection", "No server", "Sin servidor", "Sans serveur", "Senza server"},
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

} // namespace tunnels
