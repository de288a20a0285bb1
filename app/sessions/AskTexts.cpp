#include "app/sessions/AskTexts.h"

namespace app {

namespace {

// clang-format off
constexpr l10n::TextRow askRows[] = {
    // The key-use question and its passing notice.
    {"agentTitle", "Allow use of your key?", "¿Permitir el uso de tu clave?", "Autoriser l’utilisation de votre clé\u00a0?", "Consentire l’uso della tua chiave?"},
    {"agentText", "{server} asks to sign with your key {key}. Allow it only if you just started something there that needs this key, like ssh or git.", "{server} pide firmar con tu clave {key}. Permítelo solo si acabas de iniciar allí algo que necesite esta clave, como ssh o git.", "{server} demande à signer avec votre clé {key}. Autorisez-le seulement si vous venez d’y lancer quelque chose qui a besoin de cette clé, comme ssh ou git.", "{server} chiede di firmare con la tua chiave {key}. Consentilo solo se hai appena avviato lì qualcosa che richiede questa chiave, come ssh o git."},
    {"agentDeny", "Deny", "Denegar", "Refuser", "Nega"},
    {"agentAllow", "Allow", "Permitir", "Autoriser", "Consenti"},
    {"agentNotice", "SSH agent", "Agente SSH", "Agent SSH", "Agente SSH"},
    {"agentSigned", "{server} signed with your key {key}", "{server} firmó con tu clave {key}", "{server} a signé avec votre clé {key}", "{server} ha firmato con la tua chiave {key}"},
    // The warning before a Telnet connection.
    {"telnetTitle", "Connect without encryption?", "¿Conectar sin cifrado?", "Se connecter sans chiffrement\u00a0?", "Connettersi senza cifratura?"},
    {"telnetText", "{name} uses Telnet: what you type and see, passwords included, crosses the network unencrypted. You are asked once for this server on this device.", "{name} usa Telnet: lo que escribes y ves, contraseñas incluidas, cruza la red sin cifrar. Se te pregunta una vez por este servidor en este dispositivo.", "{name} utilise Telnet\u00a0: ce que vous tapez et voyez, mots de passe compris, traverse le réseau sans chiffrement. La question n’est posée qu’une fois pour ce serveur sur cet appareil.", "{name} usa Telnet: ciò che digiti e vedi, password comprese, attraversa la rete senza cifratura. Ti viene chiesto una volta per questo server su questo dispositivo."},
    {"telnetConnect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(askRows);
    return texts;
}

} // namespace

AskTexts::AskTexts(const QString &language) : _language(l10n::TextTable::languageOfTag(language)) { }

QString AskTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

} // namespace app
