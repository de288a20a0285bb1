#include "l10n/KeptTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace appdata {

namespace {

constexpr l10n::TextRow rows[] = {
    l10n::rowOf("keptBack", l10n::shared::keptBack),
    {"keepNote",
     "The session and its programs keep running on the server in tmux. Quorvane attaches to it again by itself.",
     "La sesión y sus programas siguen funcionando en el servidor dentro de tmux. Quorvane vuelve a conectarse sola.",
     "La session et ses programmes continuent de tourner sur le serveur dans tmux. Quorvane s'y rattache tout seul.",
     "La sessione e i suoi programmi continuano a girare sul server in tmux. Quorvane si ricollega da solo."},
    l10n::rowOf("activeSessions", l10n::shared::activeSessions),
    {"activeTitle", "Active sessions on {server}", "Sesiones activas en {server}", "Sessions actives sur {server}",
     "Sessioni attive su {server}"},
    {"activeLoading", "Asking the server…", "Preguntando al servidor…", "Interrogation du serveur…",
     "Chiedo al server…"},
    {"activeEmpty", "No sessions are running on this server.", "No hay sesiones en este servidor.",
     "Aucune session ne tourne sur ce serveur.", "Nessuna sessione è attiva su questo server."},
    {"activeFailed", "Could not list the sessions: {error}", "No se pudieron listar las sesiones: {error}",
     "Impossible de lister les sessions : {error}", "Impossibile elencare le sessioni: {error}"},
    {"activeWindows1", "1 window", "1 ventana", "1 fenêtre", "1 finestra"},
    {"activeWindowsN", "{n} windows", "{n} ventanas", "{n} fenêtres", "{n} finestre"},
    {"activeHere", "Open here", "Abierta aquí", "Ouverte ici", "Aperta qui"},
    {"activeElsewhere", "Open on another device", "Abierta en otro dispositivo", "Ouverte sur un autre appareil",
     "Aperta su un altro dispositivo"},
    {"activeIdle", "Not open anywhere", "No está abierta en ningún sitio", "Ouverte nulle part",
     "Non aperta da nessuna parte"},
    {"activeUsed", "Used {when}", "Usada {when}", "Utilisée {when}", "Usata {when}"},
    {"activeOther", "Started outside Quorvane", "Iniciada fuera de Quorvane", "Lancée hors de Quorvane",
     "Avviata fuori da Quorvane"},
    {"resume", "Resume", "Reanudar", "Reprendre", "Riprendi"},
    {"closeSession", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"closeTitle", "Close {name}?", "¿Cerrar {name}?", "Fermer {name} ?", "Chiudere {name}?"},
    {"closeText", "Everything running in it on {server} ends, on every device.",
     "Todo lo que se ejecuta en ella en {server} termina, en todos los dispositivos.",
     "Tout ce qui y tourne sur {server} s'arrête, sur tous les appareils.",
     "Tutto ciò che vi gira su {server} termina, su ogni dispositivo."},
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    {"justNow", "just now", "ahora mismo", "à l'instant", "proprio ora"},
    {"minutesAgo", "{n} min ago", "hace {n} min", "il y a {n} min", "{n} min fa"},
    {"hoursAgo", "{n} h ago", "hace {n} h", "il y a {n} h", "{n} h fa"},
    {"daysAgo", "{n} d ago", "hace {n} d", "il y a {n} j", "{n} g fa"},
    {"keptClosed", "{name} goes on running on the server. Resume it from Active Sessions.",
     "{name} sigue funcionando en el servidor. Reanúdala desde Sesiones activas.",
     "{name} continue de tourner sur le serveur. Reprenez-la depuis Sessions actives.",
     "{name} continua a girare sul server. Riprendila da Sessioni attive."},
    l10n::rowOf("newWindow", l10n::shared::newWindowInSession),
    {"missingTitle", "tmux is not installed on {server}", "tmux no está instalado en {server}",
     "tmux n'est pas installé sur {server}", "tmux non è installato su {server}"},
    {"missingText", "Keeping sessions alive needs tmux on the server. This command installs it:",
     "Mantener las sesiones vivas requiere tmux en el servidor. Este comando lo instala:",
     "Garder les sessions en vie demande tmux sur le serveur. Cette commande l'installe :",
     "Per tenere vive le sessioni serve tmux sul server. Questo comando lo installa:"},
    {"missingUnknown",
     "Quorvane does not know how this system installs programs. Install tmux with its package manager, then connect again.",
     "Quorvane no sabe cómo instala programas este sistema. Instala tmux con su gestor de paquetes y vuelve a conectar.",
     "Quorvane ne sait pas comment ce système installe les programmes. Installez tmux avec son gestionnaire de paquets, puis reconnectez-vous.",
     "Quorvane non sa come questo sistema installa i programmi. Installa tmux con il suo gestore di pacchetti, poi ricollegati."},
    {"missingRun", "Run in a terminal", "Ejecutar en un terminal", "Lancer dans un terminal", "Esegui in un terminale"},
    {"missingRunNote",
     "Types the command in a plain terminal on the server, without running it: press Return to install. It may ask for your sudo password.",
     "Escribe el comando en un terminal normal del servidor, sin ejecutarlo: pulsa Intro para instalar. Puede pedir tu contraseña de sudo.",
     "Tape la commande dans un terminal ordinaire sur le serveur, sans la lancer : appuyez sur Entrée pour installer. Votre mot de passe sudo peut être demandé.",
     "Scrive il comando in un terminale normale sul server, senza eseguirlo: premi Invio per installare. Potrebbe chiedere la password di sudo."},
    {"missingPlain", "Connect without tmux", "Conectar sin tmux", "Se connecter sans tmux", "Collegati senza tmux"},
    l10n::rowOf("missingHeader", l10n::shared::installTmux),
    {"missingFor", "For {os}", "Para {os}", "Pour {os}", "Per {os}"},
    {"missingPlainNote", "An ordinary terminal: what runs there stops when the connection drops.",
     "Un terminal normal: lo que se ejecuta en él se detiene si se corta la conexión.",
     "Un terminal ordinaire : ce qui y tourne s'arrête quand la connexion tombe.",
     "Un terminale normale: ciò che vi gira si ferma quando cade la connessione."},
    {"missingCheck", "Check again", "Comprobar de nuevo", "Vérifier à nouveau", "Controlla di nuovo"},
    {"activeNew", "New session", "Nueva sesión", "Nouvelle session", "Nuova sessione"},
    {"activeServer", "On {server}", "En {server}", "Sur {server}", "Su {server}"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"noticeLocked", "Something new in a session. Unlock Quorvane to see it.",
     "Hay algo nuevo en una sesión. Desbloquea Quorvane para verlo.",
     "Du nouveau dans une session. Déverrouillez Quorvane pour le voir.",
     "C'è qualcosa di nuovo in una sessione. Sblocca Quorvane per vederlo."},
    {"yes", "Yes", "Sí", "Oui", "Sì"},
    {"no", "No", "No", "Non", "No"},
    {"prodTitle", "Answer on a production server?", "¿Responder en un servidor de producción?",
     "Répondre sur un serveur de production ?", "Rispondere su un server di produzione?"},
    {"prodText", "{server} is marked Production. Quorvane will type this into {agent}:",
     "{server} está marcado como Producción. Quorvane escribirá esto en {agent}:",
     "{server} est marqué Production. Quorvane va taper ceci dans {agent} :",
     "{server} è segnato come Produzione. Quorvane scriverà questo in {agent}:"},
    {"prodAccept", "Type it", "Escribirlo", "Le taper", "Scrivilo"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

KeptTexts::KeptTexts(const QString &localeTag) : _language(l10n::TextTable::languageOfTag(localeTag)) { }

QString KeptTexts::t(const QString &key, const QHash<QString, QString> &values) const
{
    return table().text(_language, key, values);
}

} // namespace appdata
