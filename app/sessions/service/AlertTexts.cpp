#include "app/sessions/service/AlertTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace app {

namespace {

constexpr l10n::TextRow alertRows[] = {
    {"agentAskTitle", "Start {tool} in a session that keeps running if the connection drops?",
     "¿Iniciar {tool} en una sesión que sigue activa si se cae la conexión?",
     "Lancer {tool} dans une session qui reste active si la connexion tombe ?",
     "Avviare {tool} in una sessione che resta attiva se cade la connessione?"},
    {"startPlain", "Start As Is", "Iniciar así", "Lancer tel quel", "Avvia così"},
    {"startKept", "Start and Keep", "Iniciar y mantener", "Lancer et garder", "Avvia e mantieni"},
    {"askNoMore", "Don't ask again for this server", "No volver a preguntar para este servidor",
     "Ne plus demander pour ce serveur", "Non chiedere più per questo server"},
    {"readyStartBody", "Start {tool} now in a session that keeps running if the connection drops.",
     "Inicia {tool} ahora en una sesión que sigue activa si se cae la conexión.",
     "Lancez {tool} maintenant dans une session qui reste active si la connexion tombe.",
     "Avvia ora {tool} in una sessione che resta attiva se cade la connessione."},
    {"keptMark", "This session keeps running on the server if the connection drops.",
     "Esta sesión sigue en el servidor si se cae la conexión.",
     "Cette session continue sur le serveur si la connexion tombe.",
     "Questa sessione continua sul server se cade la connessione."},
    {"keptLost", "Connection lost. The session keeps running on the server.",
     "Conexión perdida. La sesión sigue en el servidor.", "Connexion perdue. La session continue sur le serveur.",
     "Connessione persa. La sessione continua sul server."},
    {"tmuxNeeded", "To keep sessions running if the connection drops, this server needs tmux.",
     "Para mantener las sesiones si se cae la conexión, este servidor necesita tmux.",
     "Pour garder les sessions si la connexion tombe, ce serveur a besoin de tmux.",
     "Per mantenere le sessioni se cade la connessione, questo server ha bisogno di tmux."},
    l10n::rowOf("installTmux", l10n::shared::installTmux),
    {"notNow", "Not now", "Ahora no", "Plus tard", "Non ora"},
    {"tmuxReady", "tmux is ready.", "tmux está listo.", "tmux est prêt.", "tmux è pronto."},
    {"keepThis", "Keep This Session", "Mantener esta sesión", "Garder cette session", "Mantieni questa sessione"},
    {"keeping", "Keeping this session…", "Manteniendo la sesión…", "Session en cours de maintien…",
     "Mantengo la sessione…"},
    {"keepFailed", "Couldn't keep this session. It stays as it is.",
     "No se pudo mantener esta sesión. Se queda como está.",
     "Impossible de garder cette session. Elle reste telle quelle.",
     "Non è stato possibile mantenere la sessione. Resta com'è."},
    {"keptBeside", "What was running stays in the tab beside.",
     "Lo que se ejecutaba se queda en la pestaña de al lado.", "Ce qui tournait reste dans l'onglet à côté.",
     "Quello che girava resta nella scheda accanto."},
    {"keptShort", "Kept", "Mantenida", "Gardée", "Mantenuta"},
    {"ownTmuxShort", "Your tmux keeps this session.", "Tu tmux mantiene esta sesión.",
     "Votre tmux garde cette session.", "Il tuo tmux mantiene questa sessione."},
    {"tmuxMissingTitle", "tmux isn't on this server", "Este servidor no tiene tmux", "tmux n'est pas sur ce serveur",
     "Su questo server manca tmux"},
    {"tmuxInstallBody",
     "It keeps sessions going if the connection drops. Quorvane types the install command, then you press Return.",
     "Mantiene las sesiones si se cae la conexión. Quorvane escribe el comando de instalación y luego pulsas Intro.",
     "Il garde les sessions si la connexion tombe. Quorvane tape la commande d'installation, puis appuyez sur Entrée.",
     "Serve per mantenere le sessioni se cade la connessione. Quorvane scrive il comando di installazione, poi premi Invio."},
    {"tmuxAskAdmin",
     "Installing it needs administrator rights. Ask whoever runs the server to install tmux, then try again.",
     "Instalarlo requiere permisos de administrador. Pide a quien gestiona el servidor que instale tmux y vuelve a intentarlo.",
     "L'installer demande des droits d'administrateur. Demandez à la personne qui gère le serveur d'installer tmux, puis réessayez.",
     "Per installarlo servono i permessi di amministratore. Chiedi a chi gestisce il server di installare tmux, poi riprova."},
    {"tryAgain", "Try Again", "Reintentar", "Réessayer", "Riprova"},
    {"keptNowTitle", "Session kept", "Sesión mantenida", "Session gardée", "Sessione mantenuta"},
    {"keptNowBody", "It keeps running on the server if the connection drops.",
     "Sigue en el servidor aunque se caiga la conexión.", "Elle continue sur le serveur si la connexion tombe.",
     "Continua sul server anche se cade la connessione."},
    {"readyBody", "You can keep this session now.", "Ya puedes mantener esta sesión.",
     "Vous pouvez maintenant garder cette session.", "Ora puoi mantenere questa sessione."},
    {"sessionGone", "Session ended on the server.", "La sesión se cerró en el servidor.",
     "La session a été fermée sur le serveur.", "La sessione è stata chiusa sul server."},
    {"newSession", "New Session", "Nueva sesión", "Nouvelle session", "Nuova sessione"},
    {"ownTmux", "Your tmux keeps this session. If the connection drops, attach to it again.",
     "Tu tmux mantiene esta sesión. Si se cae la conexión, vuelve a conectarte a tmux.",
     "Votre tmux garde cette session. Si la connexion tombe, rattachez-vous à tmux.",
     "Il tuo tmux mantiene questa sessione. Se cade la connessione, ricollegati a tmux."},
    {"liveKeptReconnecting", "Reconnecting…", "Reconectando…", "Reconnexion…", "Riconnessione…"},
    {"liveSessionGone", "Session ended on the server", "Sesión cerrada en el servidor", "Session fermée sur le serveur",
     "Sessione chiusa sul server"},
    {"signIn", "Waiting for you to sign in", "Espera a que inicies sesión", "Attend votre connexion",
     "Ti aspetta per l'accesso"},
    {"stoppedError", "Stopped with an error", "Se detuvo por un error", "Arrêté sur une erreur",
     "Si è fermato per un errore"},
    l10n::rowOf("title", l10n::shared::alerts),
    l10n::rowOf("subtitle", l10n::shared::alertsNote),
    {"finishedTurn", "Finished", "Ha terminado", "Terminé", "Ha finito"},
    {"askedPermission", "Needs your permission", "Pide un permiso", "Demande une autorisation", "Chiede un permesso"},
    l10n::rowOf("waitingFor", l10n::shared::waitingFor),
    {"aiTool", "The AI tool", "La herramienta de IA", "L'outil d'IA", "Lo strumento AI"},
    l10n::rowOf("commandDone", l10n::shared::commandDone),
    {"commandFailed", "Command failed, exit code {code}", "El comando falló, código de salida {code}",
     "Échec de la commande, code de sortie {code}", "Comando non riuscito, codice di uscita {code}"},
    {"commandBody", "{status}, {time}\n{command}", "{status}, {time}\n{command}", "{status}, {time}\n{command}",
     "{status}, {time}\n{command}"},
    {"seconds", "{n} s", "{n} s", "{n} s", "{n} s"},
    {"minutes", "{n} min", "{n} min", "{n} min", "{n} min"},
    l10n::rowOf("hours", l10n::shared::hours),
    {"prodText", "{server} is marked Production. Quorvane will send this answer:",
     "{server} está marcado como Producción. Quorvane enviará esta respuesta:",
     "{server} est marqué Production. Quorvane enverra cette réponse :",
     "{server} è segnato come Produzione. Quorvane manderà questa risposta:"},
};

const l10n::TextTable &alertTable()
{
    static const l10n::TextTable texts(alertRows);
    return texts;
}

} // namespace

AlertTexts::AlertTexts(const QString &localeTag) : _language(l10n::TextTable::languageOfTag(localeTag)) { }

QString AlertTexts::t(const QString &key, const QHash<QString, QString> &values) const
{
    return alertTable().text(_language, key, values);
}

QString AlertTexts::took(std::chrono::milliseconds duration) const
{
    using namespace std::chrono;
    const auto minutes = duration_cast<std::chrono::minutes>(duration).count();
    const auto hours = duration_cast<std::chrono::hours>(duration).count();
    if (minutes < 1)
        return t(QStringLiteral("seconds"),
                 {{QStringLiteral("n"), QString::number(duration_cast<seconds>(duration).count())}});
    if (hours < 1) return t(QStringLiteral("minutes"), {{QStringLiteral("n"), QString::number(minutes)}});
    return t(
        QStringLiteral("hours"),
        {{QStringLiteral("h"), QString::number(hours)}, {QStringLiteral("m"), QString::number(minutes - 60 * hours)}});
}

} // namespace app
