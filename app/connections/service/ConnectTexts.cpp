#include "app/connections/service/ConnectTexts.h"
#include "l10n/gen/Shared.h"

namespace connections {

namespace {

// clang-format off
constexpr l10n::TextRow rows[] = {
    // The five steps of a connection.
    {"step.find", "Looking for the server", "Buscando el servidor", "Recherche du serveur", "Ricerca del server"},
    {"step.connect", "Connecting", "Conectando", "Connexion", "Connessione"},
    {"step.verify", "Checking the key", "Comprobando la clave", "Vérification de la clé", "Verifica della chiave"},
    {"step.login", "Signing in", "Iniciando sesión", "Identification", "Accesso"},
    {"step.open", "Opening the terminal", "Abriendo el terminal", "Ouverture du terminal", "Apertura del terminale"},
    // Why a connection failed: a title and a hint for each kind.
    {"refusedTitle", "The server refused the connection on port {port}", "El servidor rechazó la conexión en el puerto {port}", "Le serveur a refusé la connexion sur le port {port}", "Il server ha rifiutato la connessione sulla porta {port}"},
    {"refusedHint", "Check that SSH is running on the server and that the port is right.", "Comprueba que SSH está en marcha en el servidor y que el puerto es correcto.", "Vérifiez que SSH tourne sur le serveur et que le port est le bon.", "Controlla che SSH sia attivo sul server e che la porta sia giusta."},
    {"timeoutTitle", "{place} did not answer", "{place} no respondió", "{place} n’a pas répondu", "{place} non ha risposto"},
    {"timeoutHint", "The server may be off, or a firewall may block port {port}.", "Puede que el servidor esté apagado o que un cortafuegos bloquee el puerto {port}.", "Le serveur est peut-être éteint, ou un pare-feu bloque le port {port}.", "Il server potrebbe essere spento, o un firewall potrebbe bloccare la porta {port}."},
    {"notFoundTitle", "{place} was not found", "No se encontró {place}", "{place} est introuvable", "{place} non è stato trovato"},
    {"notFoundHint", "Check the address for typos.", "Revisa la dirección por si hay errores.", "Vérifiez que l’adresse ne contient pas de faute de frappe.", "Controlla che l’indirizzo non contenga errori."},
    {"hostKeyTitle", "The server's key was not accepted", "No se aceptó la clave del servidor", "La clé du serveur n’a pas été acceptée", "La chiave del server non è stata accettata"},
    {"hostKeyHint", "Try again to see the key and decide.", "Vuelve a intentarlo para ver la clave y decidir.", "Réessayez pour voir la clé et décider.", "Riprova per vedere la chiave e decidere."},
    {"keyTitle", "The server did not accept the key", "El servidor no aceptó la clave", "Le serveur n’a pas accepté la clé", "Il server non ha accettato la chiave"},
    {"keyHint", "Check the user, and that the key is on the server.", "Comprueba el usuario y que la clave está en el servidor.", "Vérifiez l’utilisateur, et que la clé est sur le serveur.", "Controlla l’utente e che la chiave sia sul server."},
    {"passwordTitle", "The server did not accept the password", "El servidor no aceptó la contraseña", "Le serveur n’a pas accepté le mot de passe", "Il server non ha accettato la password"},
    {"passwordHint", "Check the user and the password in the server.", "Comprueba el usuario y la contraseña en el servidor.", "Vérifiez l’utilisateur et le mot de passe dans le serveur.", "Controlla l’utente e la password nel server."},
    {"noWayTitle", "The server accepted none of the ways to sign in", "El servidor no aceptó ninguna forma de iniciar sesión", "Le serveur n’a accepté aucun moyen de connexion", "Il server non ha accettato nessun modo di accesso"},
    {"noWayHint", "Check the user, and that the server takes a password or a key this server has.", "Comprueba el usuario y que el servidor acepta una contraseña o una clave de este servidor.", "Vérifiez l’utilisateur, et que le serveur accepte un mot de passe ou une clé de ce serveur.", "Controlla l’utente e che il server accetti una password o una chiave di questo server."},
    {"unansweredTitle", "The server's sign-in question was not answered", "No se respondió a la pregunta de acceso del servidor", "La question de connexion du serveur est restée sans réponse", "La domanda di accesso del server non ha avuto risposta"},
    {"unansweredHint", "Try again to answer it.", "Vuelve a intentarlo para responderla.", "Réessayez pour y répondre.", "Riprova per rispondere."},
    {"networkTitle", "No network connection", "Sin conexión de red", "Pas de connexion réseau", "Nessuna connessione di rete"},
    {"networkHint", "Check Wi-Fi or the cable, then try again.", "Revisa el Wi-Fi o el cable y vuelve a intentarlo.", "Vérifiez le Wi-Fi ou le câble, puis réessayez.", "Controlla il Wi-Fi o il cavo, poi riprova."},
    {"moshTitle", "Mosh is not installed on {place}", "Mosh no está instalado en {place}", "Mosh n’est pas installé sur {place}", "Mosh non è installato su {place}"},
    {"moshHint", "Install the mosh package on the server, for example with sudo apt install mosh, or turn Mosh off for this server.", "Instala el paquete mosh en el servidor, por ejemplo con sudo apt install mosh, o desactiva Mosh para este servidor.", "Installez le paquet mosh sur le serveur, par exemple avec sudo apt install mosh, ou désactivez Mosh pour ce serveur.", "Installa il pacchetto mosh sul server, per esempio con sudo apt install mosh, oppure disattiva Mosh per questo server."},
    {"otherTitle", "Could not connect to {place}", "No se pudo conectar a {place}", "Impossible de se connecter à {place}", "Impossibile connettersi a {place}"},
    {"otherHint", "The details have the technical message.", "Los detalles tienen el mensaje técnico.", "Les détails contiennent le message technique.", "I dettagli contengono il messaggio tecnico."},
    // The screen's buttons and sign-in form.
    {"showLog", "Show log", "Mostrar registro", "Afficher le journal", "Mostra registro"},
    {"hideLog", "Hide log", "Ocultar registro", "Masquer le journal", "Nascondi registro"},
    l10n::rowOf("showDetails", l10n::shared::showDetails),
    l10n::rowOf("hideDetails", l10n::shared::hideDetails),
    {"help", "Help", "Ayuda", "Aide", "Aiuto"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"editServer", "Edit server", "Editar servidor", "Modifier le serveur", "Modifica server"},
    {"tryAgain", "Try again", "Reintentar", "Réessayer", "Riprova"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    l10n::rowOf("signInNeeded", l10n::shared::signInNeeded),
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    // How a logged connection ended.
    {"resultAuthFailed", "Failed, wrong password or key", "Error, contraseña o clave incorrecta", "Échec, mot de passe ou clé incorrects", "Non riuscita, password o chiave errata"},
    {"resultUnreachable", "Failed, server not reachable", "Error, servidor inaccesible", "Échec, serveur injoignable", "Non riuscita, server non raggiungibile"},
    {"resultTimeout", "Failed, no answer", "Error, sin respuesta", "Échec, pas de réponse", "Non riuscita, nessuna risposta"},
    {"resultHostKey", "Failed, server key changed", "Error, la clave del servidor cambió", "Échec, la clé du serveur a changé", "Non riuscita, chiave del server cambiata"},
    {"resultKeyRefused", "Failed, server key not accepted", "Error, clave del servidor no aceptada", "Échec, clé du serveur non acceptée", "Non riuscita, chiave del server non accettata"},
    {"resultOther", "Failed", "Error", "Échec", "Non riuscita"},
    {"resultCancelled", "Cancelled", "Cancelado", "Annulé", "Annullata"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

ConnectTexts::ConnectTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString ConnectTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

} // namespace connections
