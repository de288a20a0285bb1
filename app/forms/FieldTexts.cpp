#include "app/forms/FieldTexts.h"

namespace forms {

namespace {

const l10n::TextRow rows[] = {
    // Shared
    {"fromGroup", "From group: {value}", "Del grupo: {value}", "Du groupe\u00a0: {value}", "Dal gruppo: {value}"},
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"portRange", "From 1 to 65535", "De 1 a 65535", "De 1 à 65535", "Da 1 a 65535"},
    {"direct", "Direct connection", "Conexión directa", "Connexion directe", "Connessione diretta"},
    {"remove", "Remove {name}", "Quitar {name}", "Retirer {name}", "Rimuovi {name}"},
    // Connection
    {"protocol", "Protocol", "Protocolo", "Protocole", "Protocollo"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    {"telnetNote",
     "Telnet sends everything, passwords included, without encryption. Use it only for devices without SSH, on a "
     "network you trust.",
     "Telnet lo envía todo, contraseñas incluidas, sin cifrar. Úsalo solo con dispositivos sin SSH, en una red de "
     "confianza.",
     "Telnet envoie tout, mots de passe compris, sans chiffrement. Ne l’utilisez que pour des appareils sans SSH, "
     "sur un réseau de confiance.",
     "Telnet invia tutto, password comprese, senza cifratura. Usalo solo per dispositivi senza SSH, su una rete "
     "fidata."},
    {"moshCommand", "mosh-server command", "Comando mosh-server", "Commande mosh-server", "Comando mosh-server"},
    {"localEcho", "Local echo", "Eco local", "Écho local", "Eco locale"},
    {"moshPredictNote", "What you type shows at once, underlined until the server confirms it.",
     "Lo que escribes aparece al instante, subrayado hasta que el servidor lo confirma.",
     "Ce que vous tapez s’affiche aussitôt, souligné jusqu’à ce que le serveur le confirme.",
     "Ciò che scrivi appare subito, sottolineato finché il server non lo conferma."},
    {"moshNote",
     "Keeps the session open when the network changes or the device sleeps. The server needs mosh-server, and UDP "
     "ports 60000 to 61000 open in its firewall.",
     "Mantiene la sesión abierta cuando cambia la red o el equipo se suspende. El servidor necesita mosh-server y "
     "los puertos UDP 60000 a 61000 abiertos en su cortafuegos.",
     "Garde la session ouverte quand le réseau change ou que l’appareil se met en veille. Le serveur a besoin de "
     "mosh-server et des ports UDP 60000 à 61000 ouverts dans son pare-feu.",
     "Mantiene aperta la sessione quando la rete cambia o il dispositivo va in stop. Il server ha bisogno di "
     "mosh-server e delle porte UDP da 60000 a 61000 aperte nel firewall."},
    {"agentForwarding", "Agent forwarding", "Reenvío del agente", "Transfert de l’agent", "Inoltro dell’agente"},
    {"keysOffered", "Keys offered", "Claves ofrecidas", "Clés proposées", "Chiavi offerte"},
    {"askBeforeUse", "Ask before each use", "Preguntar antes de cada uso", "Demander avant chaque usage",
     "Chiedi prima di ogni uso"},
    {"keyOfLogin", "Key of this login", "Clave de este acceso", "Clé de cette connexion", "Chiave di questo accesso"},
    {"everyKey", "Every key on this device", "Todas las claves de este equipo", "Toutes les clés de cet appareil",
     "Tutte le chiavi di questo dispositivo"},
    {"allKeysNote", "Every key in your vault is offered, not only the one of this server.",
     "Se ofrecen todas las claves de tu bóveda, no solo la de este servidor.",
     "Toutes les clés de votre coffre sont proposées, pas seulement celle de ce serveur.",
     "Vengono offerte tutte le chiavi della cassetta, non solo quella di questo server."},
    {"agentNote",
     "While you are connected, the server can use your keys to sign in to other servers as you. Turn it on only for "
     "servers you trust.",
     "Mientras estás conectado, el servidor puede usar tus claves para entrar en otros servidores en tu nombre. "
     "Actívalo solo en servidores de confianza.",
     "Tant que vous êtes connecté, le serveur peut utiliser vos clés pour se connecter à d’autres serveurs en votre "
     "nom. Ne l’activez que pour des serveurs de confiance.",
     "Mentre sei connesso, il server può usare le tue chiavi per accedere ad altri server come te. Attivalo solo per "
     "server fidati."},
    {"charset", "Character set", "Juego de caracteres", "Jeu de caractères", "Set di caratteri"},
    {"charsetMoshNote", "Mosh always uses UTF-8. The character set applies when Mosh is off.",
     "Mosh usa siempre UTF-8. El juego de caracteres se aplica cuando Mosh está desactivado.",
     "Mosh utilise toujours UTF-8. Le jeu de caractères s’applique quand Mosh est désactivé.",
     "Mosh usa sempre UTF-8. Il set di caratteri vale quando Mosh è disattivato."},
    {"charsetNote", "For older servers and devices that do not use UTF-8.",
     "Para servidores y dispositivos antiguos que no usan UTF-8.",
     "Pour les serveurs et appareils anciens qui n’utilisent pas UTF-8.",
     "Per server e dispositivi datati che non usano UTF-8."},
    {"codeAgent", "Agent", "Agente", "Agent", "Agente"},
    {"folder", "Folder", "Carpeta", "Dossier", "Cartella"},
    {"homeFolder", "Home folder", "Carpeta personal", "Dossier personnel", "Cartella home"},
    {"codeAgentNote", "Starts in the shell after sign-in, in this folder. It must be installed on the server.",
     "Se inicia en el shell tras entrar, en esta carpeta. Debe estar instalado en el servidor.",
     "Démarre dans le shell après la connexion, dans ce dossier. Il doit être installé sur le serveur.",
     "Si avvia nella shell dopo l’accesso, in questa cartella. Deve essere installato sul server."},
    {"agent.claude", "Claude Code", "Claude Code", "Claude Code", "Claude Code"},
    {"agent.codex", "Codex", "Codex", "Codex", "Codex"},
    {"agent.gemini", "Gemini CLI", "Gemini CLI", "Gemini CLI", "Gemini CLI"},
    {"agent.opencode", "OpenCode", "OpenCode", "OpenCode", "OpenCode"},
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    // Proxy
    {"proxy", "Proxy", "Proxy", "Proxy", "Proxy"},
    {"proxyAddress", "Proxy address", "Dirección del proxy", "Adresse du proxy", "Indirizzo del proxy"},
    {"addressHint", "IP address or hostname", "Dirección IP o nombre de host", "Adresse IP ou nom d’hôte",
     "Indirizzo IP o nome host"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    {"remoteDns", "Look up names on the proxy", "Resolver nombres en el proxy", "Résoudre les noms sur le proxy",
     "Risolvi i nomi sul proxy"},
    {"proxyNote", "Only the first server goes through the proxy: the servers after it are reached over SSH.",
     "Solo el primer servidor pasa por el proxy: a los siguientes se llega por SSH.",
     "Seul le premier serveur passe par le proxy\u00a0: les suivants sont joints par SSH.",
     "Solo il primo server passa dal proxy: i successivi si raggiungono via SSH."},
    // Serial
    {"serialPort", "Port on this computer", "Puerto de este equipo", "Port de cet ordinateur",
     "Porta di questo computer"},
    {"choosePort", "Choose a port", "Elige un puerto", "Choisissez un port", "Scegli una porta"},
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    {"noPorts", "No serial port found. Plug in the adapter, then refresh.",
     "No se encontró ningún puerto serie. Conecta el adaptador y actualiza.",
     "Aucun port série trouvé. Branchez l’adaptateur, puis actualisez.",
     "Nessuna porta seriale trovata. Collega l’adattatore, poi aggiorna."},
    {"speed", "Speed (baud)", "Velocidad (baudios)", "Vitesse (bauds)", "Velocità (baud)"},
    {"dataBits", "Data bits", "Bits de datos", "Bits de données", "Bit di dati"},
    {"parity", "Parity", "Paridad", "Parité", "Parità"},
    {"parityOdd", "Odd", "Impar", "Impaire", "Dispari"},
    {"parityEven", "Even", "Par", "Paire", "Pari"},
    {"stopBits", "Stop bits", "Bits de parada", "Bits d’arrêt", "Bit di stop"},
    {"flowControl", "Flow control", "Control de flujo", "Contrôle de flux", "Controllo di flusso"},
    {"enterSends", "Enter sends", "Intro envía", "Entrée envoie", "Invio manda"},
    {"serialNote",
     "The port is remembered on this computer only. If the cable is unplugged, the terminal reconnects by itself.",
     "El puerto se recuerda solo en este equipo. Si se desconecta el cable, el terminal se vuelve a conectar solo.",
     "Le port n’est retenu que sur cet ordinateur. Si le câble est débranché, le terminal se reconnecte tout seul.",
     "La porta viene ricordata solo su questo computer. Se il cavo si scollega, il terminale si riconnette da solo."},
    // Environment
    {"envVars", "Environment variables", "Variables de entorno", "Variables d’environnement", "Variabili d’ambiente"},
    {"envName", "Name", "Nombre", "Nom", "Nome"},
    {"envValue", "Value", "Valor", "Valeur", "Valore"},
    {"envInvalid", "Use letters, digits and _, not starting with a digit. Other rows are not saved.",
     "Usa letras, cifras y _, sin empezar por una cifra. Las demás filas no se guardan.",
     "Utilisez des lettres, des chiffres et _, sans commencer par un chiffre. Les autres lignes ne sont pas "
     "enregistrées.",
     "Usa lettere, cifre e _, senza iniziare con una cifra. Le altre righe non vengono salvate."},
    {"addVariable", "Add variable", "Añadir variable", "Ajouter une variable", "Aggiungi variabile"},
    // Jump chain
    {"jumpServers", "Jump servers", "Servidores de salto", "Serveurs de rebond", "Server di salto"},
    {"connectsDirectly", "Connects directly, without the group's jump servers.",
     "Se conecta directamente, sin los servidores de salto del grupo.",
     "Se connecte directement, sans les serveurs de rebond du groupe.",
     "Si connette direttamente, senza i server di salto del gruppo."},
    {"moveUp", "Move {name} up", "Subir {name}", "Monter {name}", "Sposta su {name}"},
    {"moveDown", "Move {name} down", "Bajar {name}", "Descendre {name}", "Sposta giù {name}"},
    {"addJump", "Add a jump server", "Añadir un servidor de salto", "Ajouter un serveur de rebond",
     "Aggiungi un server di salto"},
    {"noHopChoices", "No other server with an address in this vault.",
     "No hay otro servidor con dirección en esta bóveda.", "Aucun autre serveur avec une adresse dans ce coffre.",
     "Nessun altro server con un indirizzo in questa cassetta."},
    {"connectDirectly", "Connect directly", "Conectar directamente", "Se connecter directement",
     "Connetti direttamente"},
    {"useGroupJumps", "Use the group's jump servers", "Usar los servidores de salto del grupo",
     "Utiliser les serveurs de rebond du groupe", "Usa i server di salto del gruppo"},
    {"chainLoop", "This chain leads back to a server already in it and cannot connect. Remove a jump server.",
     "Esta cadena vuelve a un servidor que ya está en ella y no puede conectar. Quita un servidor de salto.",
     "Cette chaîne revient à un serveur qui en fait déjà partie et ne peut pas se connecter. Retirez un serveur de "
     "rebond.",
     "Questa catena torna a un server che ne fa già parte e non può connettersi. Rimuovi un server di salto."},
    {"serialConsole", "Serial console", "Consola serie", "Console série", "Console seriale"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    // Theme and start-up
    {"theme", "Theme", "Tema", "Thème", "Tema"},
    {"appTheme", "App theme", "Tema de la app", "Thème de l’app", "Tema dell’app"},
    {"startupCommand", "Startup command", "Comando de inicio", "Commande de démarrage", "Comando di avvio"},
};

} // namespace

const l10n::TextTable &FieldTexts::table()
{
    static const l10n::TextTable t(rows);
    return t;
}

QStringList FieldTexts::keys()
{
    QStringList out;
    for (const l10n::TextRow &row : rows) out << QString::fromLatin1(row.key);
    return out;
}

QString FieldTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString FieldTexts::fromGroup(const QString &text) const { return t("fromGroup", {{QStringLiteral("value"), text}}); }

} // namespace forms
