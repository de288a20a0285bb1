#include "app/forms/FieldTexts.h"
#include "l10n/gen/Shared.h"

namespace forms {

namespace {

const l10n::TextRow rows[] = {
    // Shared
    l10n::rowOf("fromGroup", l10n::shared::fromGroup),
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    {"none", "None", "Ninguno", "Aucun", "Nessuno"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    l10n::rowOf("portRange", l10n::shared::portRange),
    l10n::rowOf("direct", l10n::shared::directConnection),
    l10n::rowOf("remove", l10n::shared::removeKey),
    // Connection
    {"protocol", "Protocol", "Protocolo", "Protocole", "Protocollo"},
    {"serial", "Serial", "Serie", "Série", "Seriale"},
    l10n::rowOf("telnetNote", l10n::shared::telnetNote),
    l10n::rowOf("moshCommand", l10n::shared::moshCommand),
    {"localEcho", "Local echo", "Eco local", "Écho local", "Eco locale"},
    {"moshPredictNote", "What you type shows at once, underlined until the server confirms it.",
     "Lo que escribes aparece al instante, subrayado hasta que el servidor lo confirma.",
     "Ce que vous tapez s’affiche aussitôt, souligné jusqu’à ce que le serveur le confirme.",
     "Ciò che scrivi appare subito, sottolineato finché il server non lo conferma."},
    l10n::rowOf("moshNote", l10n::shared::moshNote),
    l10n::rowOf("agentForwarding", l10n::shared::agentForwarding),
    l10n::rowOf("keysOffered", l10n::shared::keysOffered),
    l10n::rowOf("askBeforeUse", l10n::shared::askBeforeUse),
    l10n::rowOf("keyOfLogin", l10n::shared::keyOfLogin),
    l10n::rowOf("everyKey", l10n::shared::everyKey),
    l10n::rowOf("allKeysNote", l10n::shared::allKeysNote),
    l10n::rowOf("agentNote", l10n::shared::agentNote),
    l10n::rowOf("charset", l10n::shared::charset),
    l10n::rowOf("charsetMoshNote", l10n::shared::charsetMoshNote),
    l10n::rowOf("charsetNote", l10n::shared::charsetNote),
    {"codeAgent", "Agent", "Agente", "Agent", "Agente"},
    {"folder", "Folder", "Carpeta", "Dossier", "Cartella"},
    {"homeFolder", "Home folder", "Carpeta personal", "Dossier personnel", "Cartella home"},
    l10n::rowOf("codeAgentNote", l10n::shared::codeAgentNote),
    {"agent.claude", "Claude Code", "Claude Code", "Claude Code", "Claude Code"},
    {"agent.codex", "Codex", "Codex", "Codex", "Codex"},
    {"agent.gemini", "Gemini CLI", "Gemini CLI", "Gemini CLI", "Gemini CLI"},
    {"agent.opencode", "OpenCode", "OpenCode", "OpenCode", "OpenCode"},
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    // Proxy
    {"proxy", "Proxy", "Proxy", "Proxy", "Proxy"},
    {"proxyAddress", "Proxy address", "Dirección del proxy", "Adresse du proxy", "Indirizzo del proxy"},
    l10n::rowOf("addressHint", l10n::shared::addressHint),
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    l10n::rowOf("remoteDns", l10n::shared::remoteDns),
    l10n::rowOf("proxyNote", l10n::shared::proxyNote),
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
    l10n::rowOf("envVars", l10n::shared::envVars),
    {"envName", "Name", "Nombre", "Nom", "Nome"},
    {"envValue", "Value", "Valor", "Valeur", "Valore"},
    l10n::rowOf("envInvalid", l10n::shared::envInvalid),
    l10n::rowOf("addVariable", l10n::shared::addVariable),
    // Jump chain
    l10n::rowOf("jumpServers", l10n::shared::jumpServers),
    l10n::rowOf("connectsDirectly", l10n::shared::connectsDirectly),
    l10n::rowOf("moveUp", l10n::shared::moveUp),
    l10n::rowOf("moveDown", l10n::shared::moveDown),
    l10n::rowOf("addJump", l10n::shared::addJump),
    l10n::rowOf("noHopChoices", l10n::shared::noHopChoices),
    l10n::rowOf("connectDirectly", l10n::shared::connectDirectly),
    {"useGroupJumps", "Use the group's jump servers", "Usar los servidores de salto del grupo",
     "Utiliser les serveurs de rebond du groupe", "Usa i server di salto del gruppo"},
    {"chainLoop", "This chain leads back to a server already in it and cannot connect. Remove a jump server.",
     "Esta cadena vuelve a un servidor que ya está en ella y no puede conectar. Quita un servidor de salto.",
     "Cette chaîne revient à un serveur qui en fait déjà partie et ne peut pas se connecter. Retirez un serveur de "
     "rebond.",
     "Questa catena torna a un server che ne fa già parte e non può connettersi. Rimuovi un server di salto."},
    l10n::rowOf("serialConsole", l10n::shared::serialConsole),
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    // Theme and start-up
    {"theme", "Theme", "Tema", "Thème", "Tema"},
    {"appTheme", "App theme", "Tema de la app", "Thème de l’app", "Tema dell’app"},
    l10n::rowOf("startupCommand", l10n::shared::startupCommand),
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
