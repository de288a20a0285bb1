#include "mobile/forms/HostFormTexts.h"

#include <span>

namespace mobile::forms {

namespace {

// clang-format off
constexpr l10n::TextRow kRows[] = {
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    {"editServer", "Edit server", "Editar servidor", "Modifier le serveur", "Modifica server"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"serialNote", "Serial consoles work on a Mac with the adapter plugged in. This device has no serial port.", "Las consolas serie funcionan en un Mac con el adaptador conectado. Este dispositivo no tiene puerto serie.", "Les consoles série fonctionnent sur un Mac avec l’adaptateur branché. Cet appareil n’a pas de port série.", "Le console seriali funzionano su un Mac con l’adattatore collegato. Questo dispositivo non ha una porta seriale."},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    {"addressHint", "IP or hostname", "IP o nombre de host", "IP ou nom d’hôte", "IP o nome host"},
    {"system", "System", "Sistema", "Système", "Sistema"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    {"group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    {"tags", "Tags", "Etiquetas", "Tags", "Tag"},
    {"tagsHint", "web, db, prod", "web, db, prod", "web, db, prod", "web, db, prod"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"fromGroup", "From group: {value}", "Del grupo: {value}", "Du groupe : {value}", "Dal gruppo: {value}"},
    {"fromGroupNamed", "From group {group}", "Del grupo {group}", "Du groupe {group}", "Dal gruppo {group}"},
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"savedLogin", "Saved login", "Acceso guardado", "Identifiant enregistré", "Accesso salvato"},
    {"key", "Key", "Clave", "Clé", "Chiave"},
    {"typedHere", "Typed here", "Escrito aquí", "Saisi ici", "Scritto qui"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    {"savedLoginNote", "Change it in Keys, for every server that uses it.", "Cámbialo en Claves, para todos los servidores que lo usan.", "Modifiez-le dans Clés, pour tous les serveurs qui l’utilisent.", "Modificalo in Chiavi, per tutti i server che lo usano."},
    {"telnetLoginNote", "Typed for you when the device asks for its login and password.", "Se escribe por ti cuando el dispositivo pide su usuario y contraseña.", "Saisi pour vous quand l’appareil demande son identifiant et son mot de passe.", "Scritto per te quando il dispositivo chiede utente e password."},
    {"vaultLoginNote", "Only logins and keys from this vault can be used here.", "Aquí solo se pueden usar accesos y claves de esta bóveda.", "Seuls les identifiants et clés de ce coffre peuvent servir ici.", "Qui si possono usare solo accessi e chiavi di questo vault."},
    {"connection", "Connection", "Conexión", "Connexion", "Connessione"},
    {"protocol", "Protocol", "Protocolo", "Protocole", "Protocollo"},
    {"ssh", "SSH", "SSH", "SSH", "SSH"},
    {"telnet", "Telnet", "Telnet", "Telnet", "Telnet"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    {"telnetWarning", "Telnet sends everything, passwords included, without encryption. Use it only for devices without SSH, on a network you trust.", "Telnet lo envía todo, contraseñas incluidas, sin cifrar. Úsalo solo con dispositivos sin SSH, en una red de confianza.", "Telnet envoie tout, mots de passe compris, sans chiffrement. Ne l’utilisez que pour des appareils sans SSH, sur un réseau de confiance.", "Telnet invia tutto, password comprese, senza cifratura. Usalo solo per dispositivi senza SSH, su una rete di cui ti fidi."},
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    {"moshNote", "Keeps the session open when the network changes or the device sleeps. The server needs mosh-server, and UDP ports 60000 to 61000 open in its firewall.", "Mantiene la sesión abierta cuando cambia la red o el dispositivo se suspende. El servidor necesita mosh-server y los puertos UDP 60000 a 61000 abiertos en su cortafuegos.", "Garde la session ouverte quand le réseau change ou que l’appareil se met en veille. Le serveur doit avoir mosh-server et les ports UDP 60000 à 61000 ouverts dans son pare-feu.", "Mantiene aperta la sessione quando la rete cambia o il dispositivo va in stop. Il server richiede mosh-server e le porte UDP da 60000 a 61000 aperte nel firewall."},
    {"moshCommand", "mosh-server command", "Comando mosh-server", "Commande mosh-server", "Comando mosh-server"},
    {"localEcho", "Local echo", "Eco local", "Écho local", "Eco locale"},
    {"predictAdaptive", "On a slow connection", "Con una conexión lenta", "Sur une connexion lente", "Con una connessione lenta"},
    {"predictAlways", "Always", "Siempre", "Toujours", "Sempre"},
    {"predictNever", "Never", "Nunca", "Jamais", "Mai"},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    {"keepaliveNote", "With keepalive off, a dead connection can look alive until you type.", "Sin keepalive, una conexión caída puede parecer viva hasta que escribes.", "Sans keepalive, une connexion morte peut sembler vivante jusqu’à ce que vous tapiez.", "Senza keepalive, una connessione interrotta può sembrare attiva finché non scrivi."},
    {"autoCommands", "Automatic commands", "Comandos automáticos", "Commandes automatiques", "Comandi automatici"},
    {"autoCommandsNote", "Used for suggestions. Turn off for routers and switches.", "Se usan para sugerencias. Desactívalos en routers y switches.", "Servent aux suggestions. Désactivez-les pour les routeurs et les switchs.", "Usati per i suggerimenti. Disattivali per router e switch."},
    {"login", "Login", "Acceso", "Connexion", "Accesso"},
    {"rootNote", "Offered when su asks for the root password. It is typed only when you tap it.", "Se ofrece cuando su pide la contraseña de root. Solo se escribe cuando lo tocas.", "Proposé quand su demande le mot de passe root. Il n’est saisi que quand vous le touchez.", "Proposta quando su chiede la password di root. Viene scritta solo quando la tocchi."},
    {"agentNote", "While you are connected, the server can use your keys to sign in to other servers as you. Turn it on only for servers you trust.", "Mientras estás conectado, el servidor puede usar tus claves para entrar en otros servidores como tú. Actívalo solo en servidores de confianza.", "Tant que vous êtes connecté, le serveur peut utiliser vos clés pour se connecter à d’autres serveurs en votre nom. Ne l’activez que pour des serveurs de confiance.", "Mentre sei connesso, il server può usare le tue chiavi per accedere ad altri server come te. Attivalo solo per server di cui ti fidi."},
    {"rootPassword", "Root password", "Contraseña de root", "Mot de passe root", "Password di root"},
    {"agentForwarding", "Agent forwarding", "Reenvío del agente", "Transfert d’agent", "Inoltro dell’agente"},
    {"network", "Network and jumps", "Red y saltos", "Réseau et rebonds", "Rete e salti"},
    {"jumpServers", "Jump servers", "Servidores de salto", "Serveurs de rebond", "Server di salto"},
    {"proxy", "Proxy", "Proxy", "Proxy", "Proxy"},
    {"direct", "Direct connection", "Conexión directa", "Connexion directe", "Connessione diretta"},
    {"terminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"moshUtf8Note", "Mosh always uses UTF-8. The character set applies when Mosh is off.", "Mosh siempre usa UTF-8. El juego de caracteres se aplica con Mosh desactivado.", "Mosh utilise toujours l’UTF-8. Le jeu de caractères s’applique quand Mosh est désactivé.", "Mosh usa sempre UTF-8. Il set di caratteri vale quando Mosh è disattivo."},
    {"ctrlHNote", "For old systems and network devices that erase with ^H.", "Para sistemas antiguos y equipos de red que borran con ^H.", "Pour les anciens systèmes et les équipements réseau qui effacent avec ^H.", "Per sistemi vecchi e apparati di rete che cancellano con ^H."},
    {"theme", "Theme", "Tema", "Thème", "Tema"},
    {"appTheme", "App theme", "Tema de la app", "Thème de l’app", "Tema dell’app"},
    {"themeNote", "Terminal colours for this server only.", "Colores del terminal solo para este servidor.", "Couleurs du terminal pour ce serveur seulement.", "Colori del terminale solo per questo server."},
    {"backspace", "Backspace sends Ctrl+H", "Retroceso envía Ctrl+H", "Retour arrière envoie Ctrl+H", "Backspace invia Ctrl+H"},
    {"charset", "Character set", "Juego de caracteres", "Jeu de caractères", "Set di caratteri"},
    {"charsetNote", "For older servers and devices that do not use UTF-8.", "Para servidores y dispositivos antiguos que no usan UTF-8.", "Pour les serveurs et appareils anciens qui n’utilisent pas l’UTF-8.", "Per server e dispositivi datati che non usano UTF-8."},
    {"atStartup", "At startup", "Al iniciar", "Au démarrage", "All’avvio"},
    {"agentStartNote", "Starts in the shell after sign-in, in this folder. It must be installed on the server.", "Se inicia en el shell tras entrar, en esta carpeta. Debe estar instalado en el servidor.", "Démarre dans le shell après la connexion, dans ce dossier. Il doit être installé sur le serveur.", "Si avvia nella shell dopo l’accesso, in questa cartella. Deve essere installato sul server."},
    {"startup", "Startup command", "Comando de inicio", "Commande de démarrage", "Comando di avvio"},
    {"startupNote", "A saved command that runs once when the session connects.", "Un comando guardado que se ejecuta una vez al conectar la sesión.", "Une commande enregistrée qui s’exécute une fois à la connexion de la session.", "Un comando salvato che viene eseguito una volta quando la sessione si connette."},
    {"envVars", "Environment variables", "Variables de entorno", "Variables d’environnement", "Variabili d’ambiente"},
    {"codeAgent", "Agent", "Agente", "Agent", "Agente"},
    {"folder", "Folder", "Carpeta", "Dossier", "Cartella"},
    {"homeFolder", "Home folder", "Carpeta personal", "Dossier personnel", "Cartella home"},
    {"organization", "Organization", "Organización", "Organisation", "Organizzazione"},
    {"environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"vault", "Vault", "Bóveda", "Coffre", "Vault"},
    {"deleteServer", "Delete server", "Eliminar servidor", "Supprimer le serveur", "Elimina server"},
    {"deleteMessage", "Move {title} to the trash? Its saved login goes with it. It is deleted for good after 30 days.", "¿Mover {title} a la papelera? Su acceso guardado va con él. Se elimina para siempre a los 30 días.", "Mettre {title} à la corbeille ? Son identifiant enregistré part avec lui. Il est supprimé définitivement après 30 jours.", "Spostare {title} nel cestino? Il suo accesso salvato va con lui. Viene eliminato definitivamente dopo 30 giorni."},
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"share", "Share with team", "Compartir con el equipo", "Partager avec l’équipe", "Condividi con il team"},
    {"portProblem", "From 1 to 65535", "De 1 a 65535", "De 1 à 65535", "Da 1 a 65535"},
    {"addressProblem", "Required", "Obligatoria", "Obligatoire", "Obbligatorio"},
    {"unsaved", "You have changes that are not saved.", "Tienes cambios sin guardar.", "Vous avez des modifications non enregistrées.", "Hai modifiche non salvate."},
    {"discard", "Discard changes", "Descartar cambios", "Abandonner les modifications", "Scarta le modifiche"},
    {"couldNotCheck", "Could not check", "No se pudo comprobar", "Vérification impossible", "Impossibile verificare"},
    {"noIssues", "No issues", "Sin problemas", "Aucun problème", "Nessun problema"},
    {"checking", "Checking", "Comprobando", "Vérification", "Verifica in corso"},
    {"checkSecurity", "Check security", "Comprobar seguridad", "Vérifier la sécurité", "Verifica sicurezza"},
    {"auditNote", "Checks what the server offers before you sign in.", "Comprueba lo que ofrece el servidor antes de entrar.", "Vérifie ce que le serveur propose avant la connexion.", "Verifica cosa offre il server prima dell’accesso."},
    {"activeSessions", "Active sessions", "Sesiones activas", "Sessions actives", "Sessioni attive"},
    {"serialConsole", "Serial console", "Consola serie", "Console série", "Console seriale"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts{std::span<const l10n::TextRow>(kRows)};
    return texts;
}

} // namespace

HostFormTexts::HostFormTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString HostFormTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString HostFormTexts::fromGroup(const QString &value) const
{
    return t("fromGroup", {{QStringLiteral("value"), value}});
}

} // namespace mobile::forms
