#include "app/forms/service/EditTexts.h"
#include "l10n/gen/Shared.h"

namespace forms {

namespace {

const l10n::TextRow rows[] = {
    l10n::rowOf("fromGroup", l10n::shared::fromGroup),
    {"on", "On", "Activado", "Activé", "Attivo"},
    {"off", "Off", "Desactivado", "Désactivé", "Disattivo"},
    l10n::rowOf("directConnection", l10n::shared::directConnection),
    {"none", "None", "Ninguna", "Aucune", "Nessuna"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    {"moshAlways", "Always", "Siempre", "Toujours", "Sempre"},
    {"moshNever", "Never", "Nunca", "Jamais", "Mai"},
    l10n::rowOf("moshAdaptive", l10n::shared::moshAdaptive),
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    l10n::rowOf("portRange", l10n::shared::portRange),
    {"addressSpaces", "An address has no spaces", "Una dirección no tiene espacios",
     "Une adresse ne contient pas d’espace", "Un indirizzo non contiene spazi"},
    {"port", "Port", "Puerto", "Port", "Porta"},
    {"address", "Address", "Dirección", "Adresse", "Indirizzo"},
    // The settings behind a form's "more" bar.
    {"protocol", "Protocol", "Protocolo", "Protocole", "Protocollo"},
    {"mosh", "Mosh", "Mosh", "Mosh", "Mosh"},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    l10n::rowOf("rootPassword", l10n::shared::rootPassword),
    l10n::rowOf("agentForwarding", l10n::shared::agentForwarding),
    l10n::rowOf("jumpServers", l10n::shared::jumpServers),
    {"proxy", "Proxy", "Proxy", "Proxy", "Proxy"},
    {"theme", "Theme", "Tema", "Thème", "Tema"},
    l10n::rowOf("charset", l10n::shared::charset),
    l10n::rowOf("backspaceCtrlH", l10n::shared::backspace),
    l10n::rowOf("startupCommand", l10n::shared::startupCommand),
    l10n::rowOf("envVars", l10n::shared::envVars),
    {"codeAgent", "Agent", "Agente", "Agent", "Agente"},
    l10n::rowOf("autoCommands", l10n::shared::autoCommands),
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
