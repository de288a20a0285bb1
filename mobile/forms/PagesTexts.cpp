#include "mobile/forms/PagesTexts.h"

#include <QStringList>

#include <iterator>

namespace mobile::forms {

namespace {

// clang-format off
constexpr l10n::TextRow kRows[] = {
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"fromGroup", "From group: {value}", "Del grupo: {value}", "Du groupe\u00a0: {value}", "Dal gruppo: {value}"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"value", "Value", "Valor", "Valeur", "Valore"},
    {"remove", "Remove {name}", "Quitar {name}", "Retirer {name}", "Rimuovi {name}"},
    {"directConnection", "Direct connection", "Conexión directa", "Connexion directe", "Connessione diretta"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"serialConsole", "Serial console", "Consola serie", "Console série", "Console seriale"},
    // Jump servers
    {"jumpServers", "Jump servers", "Servidores de salto", "Serveurs de rebond", "Server di salto"},
    {"chainFooter", "The connection goes through these servers, in this order.", "La conexión pasa por estos servidores, en este orden.", "La connexion passe par ces serveurs, dans cet ordre.", "La connessione passa per questi server, in quest’ordine."},
    {"chainSkipsGroup", "Connects directly, without the group's jump servers.", "Conecta directamente, sin los servidores de salto del grupo.", "Se connecte directement, sans les serveurs de rebond du groupe.", "Si connette direttamente, senza i server di salto del gruppo."},
    {"connectDirectly", "Connect directly", "Conectar directamente", "Se connecter directement", "Connetti direttamente"},
    {"addJump", "Add a jump server", "Añadir un servidor de salto", "Ajouter un serveur de rebond", "Aggiungi un server di salto"},
    {"noJumpChoice", "No other server with an address in this vault.", "No hay otro servidor con dirección en esta bóveda.", "Aucun autre serveur avec une adresse dans ce coffre.", "Nessun altro server con un indirizzo in questo vault."},
    {"moveUp", "Move {name} up", "Subir {name}", "Monter {name}", "Sposta su {name}"},
    {"moveDown", "Move {name} down", "Bajar {name}", "Descendre {name}", "Sposta giù {name}"},
    // Environment variables
    {"envTitle", "Environment variables", "Variables de entorno", "Variables d’environnement", "Variabili d’ambiente"},
    {"envBadName", "Use letters, digits and _, not starting with a digit. Other rows are not saved.", "Usa letras, cifras y _, sin empezar por una cifra. Las demás filas no se guardan.", "Utilisez des lettres, des chiffres et _, sans commencer par un chiffre. Les autres lignes ne sont pas enregistrées.", "Usa lettere, cifre e _, senza iniziare con una cifra. Le altre righe non vengono salvate."},
    {"envFooter", "Sent when a session opens. Many servers only accept the names listed in their AcceptEnv setting.", "Se envían al abrir una sesión. Muchos servidores solo aceptan los nombres de su ajuste AcceptEnv.", "Envoyées à l’ouverture d’une session. Beaucoup de serveurs n’acceptent que les noms de leur réglage AcceptEnv.", "Inviate all’apertura di una sessione. Molti server accettano solo i nomi elencati nella loro impostazione AcceptEnv."},
    {"envAdd", "Add variable", "Añadir variable", "Ajouter une variable", "Aggiungi variabile"},
    {"envFromGroup", "From the group", "Del grupo", "Du groupe", "Dal gruppo"},
    // Proxy
    {"proxy", "Proxy", "Proxy", "Proxy", "Proxy"},
    {"proxyFooter", "Only the first server goes through the proxy: the servers after it are reached over SSH.", "Solo el primer servidor pasa por el proxy: a los siguientes se llega por SSH.", "Seul le premier serveur passe par le proxy\u00a0: les suivants sont joints par SSH.", "Solo il primo server passa per il proxy: i successivi si raggiungono via SSH."},
    {"proxyDns", "Look up names on the proxy", "Resolver nombres en el proxy", "Résoudre les noms sur le proxy", "Risolvi i nomi sul proxy"},
    // Agent forwarding
    {"agentTitle", "Agent forwarding", "Reenvío del agente", "Transfert d’agent", "Inoltro dell’agente"},
    {"agentFooter", "While you are connected, the server can use your keys to sign in to other servers as you. Turn it on only for servers you trust.", "Mientras estés conectado, el servidor puede usar tus claves para entrar en otros servidores como tú. Actívalo solo en servidores de confianza.", "Pendant la connexion, le serveur peut utiliser vos clés pour se connecter à d’autres serveurs en votre nom. Activez-le seulement pour des serveurs de confiance.", "Mentre sei connesso, il server può usare le tue chiavi per accedere ad altri server a tuo nome. Attivalo solo per server fidati."},
    {"keysOffered", "Keys offered", "Claves ofrecidas", "Clés proposées", "Chiavi offerte"},
    {"keysAll", "Every key on this device", "Todas las claves de este dispositivo", "Toutes les clés de cet appareil", "Tutte le chiavi di questo dispositivo"},
    {"keysAssigned", "Key of this login", "Clave de este acceso", "Clé de cet identifiant", "Chiave di questo accesso"},
    {"keysAllFooter", "Every key in your vault is offered, not only the one of this server.", "Se ofrecen todas las claves de tu bóveda, no solo la de este servidor.", "Toutes les clés de votre coffre sont proposées, pas seulement celle de ce serveur.", "Vengono offerte tutte le chiavi del tuo vault, non solo quella di questo server."},
    {"agentConfirm", "Ask before each use", "Preguntar antes de cada uso", "Demander avant chaque utilisation", "Chiedi prima di ogni uso"},
    // Login key picker
    {"key", "Key", "Clave", "Clé", "Chiave"},
    {"savedLogin", "Saved login", "Acceso guardado", "Identifiant enregistré", "Accesso salvato"},
    {"savedLogins", "Saved logins", "Accesos guardados", "Identifiants enregistrés", "Accessi salvati"},
    {"savedLoginsFooter", "Change it in Keys, for every server that uses it.", "Cámbialo en Claves, para todos los servidores que lo usan.", "Modifiez-le dans Clés, pour tous les serveurs qui l’utilisent.", "Modificalo in Chiavi, per tutti i server che lo usano."},
    {"typedHere", "Typed here", "Escrito aquí", "Saisi ici", "Scritto qui"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    // Theme strip
    {"appTheme", "App theme", "Tema de la app", "Thème de l’app", "Tema dell’app"},
    {"allThemes", "All themes", "Todos los temas", "Tous les thèmes", "Tutti i temi"},
    // Group picker
    {"group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"create", "Create", "Crear", "Créer", "Crea"},
    // System and environment pickers
    {"environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"production", "Production", "Producción", "Production", "Produzione"},
    {"staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"development", "Development", "Desarrollo", "Développement", "Sviluppo"},
    {"vault", "Vault", "Bóveda", "Coffre", "Vault"},
    {"personal", "Personal", "Personal", "Personnel", "Personale"},
    // Group form
    {"editGroup", "Edit group", "Editar grupo", "Modifier le groupe", "Modifica gruppo"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"parentGroup", "Parent group", "Grupo superior", "Groupe parent", "Gruppo superiore"},
    {"groupFooter", "Servers in this group use its settings unless they set their own.", "Los servidores de este grupo usan sus ajustes salvo que tengan los suyos.", "Les serveurs de ce groupe utilisent ses réglages, sauf s’ils ont les leurs.", "I server di questo gruppo usano le sue impostazioni, salvo che abbiano le proprie."},
    {"groupFooterParent", "What is left empty comes from the group above.", "Lo que quede vacío viene del grupo superior.", "Ce qui reste vide vient du groupe au-dessus.", "Ciò che resta vuoto viene dal gruppo superiore."},
    {"loginFooter", "Servers in this group sign in this way when they have no login of their own.", "Los servidores de este grupo entran así cuando no tienen acceso propio.", "Les serveurs de ce groupe se connectent ainsi quand ils n’ont pas d’identifiant propre.", "I server di questo gruppo accedono così quando non hanno un accesso proprio."},
    {"portRange", "From 1 to 65535", "De 1 a 65535", "De 1 à 65535", "Da 1 a 65535"},
    {"connection", "Connection", "Conexión", "Connexion", "Connessione"},
    {"login", "Login", "Acceso", "Identifiant", "Accesso"},
    {"network", "Network and jumps", "Red y saltos", "Réseau et rebonds", "Rete e salti"},
    {"terminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"atStartup", "At startup", "Al iniciar", "Au démarrage", "All’avvio"},
    {"organization", "Organization", "Organización", "Organisation", "Organizzazione"},
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    {"moshFooter", "Keeps the session open when the network changes or the device sleeps. The server needs mosh-server, and UDP ports 60000 to 61000 open in its firewall.", "Mantiene la sesión abierta cuando cambia la red o el dispositivo se suspende. El servidor necesita mosh-server y los puertos UDP 60000 a 61000 abiertos en su cortafuegos.", "Garde la session ouverte quand le réseau change ou que l’appareil se met en veille. Le serveur a besoin de mosh-server et des ports UDP 60000 à 61000 ouverts dans son pare-feu.", "Mantiene aperta la sessione quando la rete cambia o il dispositivo va in stop. Il server richiede mosh-server e le porte UDP da 60000 a 61000 aperte nel firewall."},
    {"moshCommand", "mosh-server command", "Orden de mosh-server", "Commande mosh-server", "Comando mosh-server"},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    {"keepaliveFooter", "With keepalive off, a dead connection can look alive until you type.", "Sin keepalive, una conexión caída puede parecer viva hasta que escribas.", "Sans keepalive, une connexion morte peut sembler vivante jusqu’à ce que vous tapiez.", "Senza keepalive, una connessione morta può sembrare attiva finché non digiti."},
    {"theme", "Theme", "Tema", "Thème", "Tema"},
    {"folder", "Folder", "Carpeta", "Dossier", "Cartella"},
    {"homeFolder", "Home folder", "Carpeta personal", "Dossier personnel", "Cartella home"},
    {"startupCommand", "Startup command", "Orden al iniciar", "Commande de démarrage", "Comando di avvio"},
    {"deleteGroup", "Delete group", "Eliminar grupo", "Supprimer le groupe", "Elimina gruppo"},
    {"deleteGroupText", "Move {name} to the trash? Its servers stay and leave the group.", "¿Mover {name} a la papelera? Sus servidores se quedan y salen del grupo.", "Mettre {name} à la corbeille ? Ses serveurs restent et quittent le groupe. Le restaurer dans les 30 jours les y remet.", "Spostare {name} nel cestino? I suoi server restano ed escono dal gruppo."},
    {"connectAll", "Connect to all", "Conectar a todos", "Se connecter à tous", "Connetti a tutti"},
    {"shareTeam", "Share with team", "Compartir con el equipo", "Partager avec l’équipe", "Condividi con il team"},
    {"notAvailable", "{what} is not available in this build.", "{what} no está disponible en esta versión.", "{what} n’est pas disponible dans cette version.", "{what} non è disponibile in questa versione."},
};
// clang-format on

} // namespace

const l10n::TextTable &PagesTexts::table()
{
    static const l10n::TextTable t{std::span<const l10n::TextRow>(kRows)};
    return t;
}

QStringList PagesTexts::keys()
{
    QStringList out;
    for (const auto &row : kRows) out << QString::fromLatin1(row.key);
    return out;
}

PagesTexts::PagesTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString PagesTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString PagesTexts::fromGroup(const QString &value) const { return t("fromGroup", {{QStringLiteral("value"), value}}); }

} // namespace mobile::forms
