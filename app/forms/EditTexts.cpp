#include "app/forms/EditTexts.h"

namespace forms {

namespace {

const l10n::TextRow rows[] = {
    {"fromGroup", "From group: {value}", "Del grupo: {value}", "Du groupe\u00a0: {value}", "Dal gruppo: {value}"},
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    {"directConnection", "Direct connection", "Conexión directa", "Connexion directe", "Connessione diretta"},
    {"none", "None", "Ninguna", "Aucune", "Nessuna"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    {"moshAlways", "Always", "Siempre", "Toujours", "Sempre"},
    {"moshNever", "Never", "Nunca", "Jamais", "Mai"},
    {"moshAdaptive", "On a slow connection", "Con una conexión lenta", "Sur une connexion lente",
     "Con una connessione lenta"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"portRange", "From 1 to 65535", "De 1 a 65535", "De 1 à 65535", "Da 1 a 65535"},
    {"addressSpaces", "An address has no spaces", "Una dirección no tiene espacios",
     "Une adresse ne contient pas d’espace", "Un indirizzo non contiene spazi"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    // The settings behind a form's "more" bar.
    {"protocol", "Protocol", "Protocolo", "Protocole", "Protocollo"},
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    {"rootPassword", "Root password", "Contraseña de root", "Mot de passe root", "Password di root"},
    {"agentForwarding", "Agent forwarding", "Reenvío del agente", "Transfert de l’agent", "Inoltro dell’agente"},
    {"jumpServers", "Jump servers", "Servidores de salto", "Serveurs de rebond", "Server di salto"},
    {"proxy", "Proxy", "Proxy", "Proxy", "Proxy"},
    {"theme", "Theme", "Tema", "Thème", "Tema"},
    {"charset", "Character set", "Juego de caracteres", "Jeu de caractères", "Set di caratteri"},
    {"backspaceCtrlH", "Backspace sends Ctrl+H", "Retroceso envía Ctrl+H", "Retour arrière envoie Ctrl+H",
     "Backspace invia Ctrl+H"},
    {"startupCommand", "Startup command", "Comando de inicio", "Commande de démarrage", "Comando di avvio"},
    {"envVars", "Environment variables", "Variables de entorno", "Variables d’environnement", "Variabili d’ambiente"},
    {"codeAgent", "Agent", "Agente", "Agent", "Agente"},
    {"autoCommands", "Automatic commands", "Comandos automáticos", "Commandes automatiques", "Comandi automatici"},
    {"environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    // Jump chains that cannot be used.
    {"chainSelf", "{name} is this server. A server cannot be its own jump server.",
     "{name} es este servidor. Un servidor no puede ser su propio servidor de salto.",
     "{name} est ce serveur. Un serveur ne peut pas être son propre serveur de rebond.",
     "{name} è questo server. Un server non può essere il proprio server di salto."},
    {"chainBack", "{name} leads back to this server, so the connection would go round in a loop.",
     "{name} lleva de vuelta a este servidor, así que la conexión daría vueltas sin fin.",
     "{name} ramène à ce serveur\u00a0: la connexion tournerait en boucle.",
     "{name} riporta a questo server, quindi la connessione girerebbe in tondo."},
    {"chainTwice", "{name} is in the jump servers twice.", "{name} está dos veces entre los servidores de salto.",
     "{name} figure deux fois parmi les serveurs de rebond.", "{name} compare due volte tra i server di salto."},
    {"chainNoAddress", "{name} has no address, so it cannot be a jump server.",
     "{name} no tiene dirección, así que no puede ser un servidor de salto.",
     "{name} n’a pas d’adresse : il ne peut pas servir de serveur de rebond.",
     "{name} non ha un indirizzo, quindi non può essere un server di salto."},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

} // namespace

QString EditTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString EditTexts::fromGroup(const QString &value) const { return t("fromGroup", {{QStringLiteral("value"), value}}); }

} // namespace forms
