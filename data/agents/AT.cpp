#include "data/agents/AT.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace agents {

namespace {

constexpr l10n::TextRow agentRows[] = {
    {"title", "Agents", "Agentes", "Agents", "Agenti"},
    {"emptyTitle", "No agents running", "No hay agentes en marcha", "Aucun agent en cours", "Nessun agente attivo"},
    {"emptyText", "Start Claude Code, Codex or another AI tool in a session and it shows up here.",
     "Inicia Claude Code, Codex u otra herramienta de IA en una sesión y aparecerá aquí.",
     "Lancez Claude Code, Codex ou un autre outil d'IA dans une session et il apparaîtra ici.",
     "Avvia Claude Code, Codex o un altro strumento AI in una sessione e comparirà qui."},
    {"onServer", "on {server}", "en {server}", "sur {server}", "su {server}"},
    {"pick", "Choose an agent to see it here.", "Elige un agente para verlo aquí.",
     "Choisissez un agent pour le voir ici.", "Scegli un agente per vederlo qui."},
    {"working", "Working", "Trabajando", "Au travail", "Al lavoro"},
    l10n::rowOf("waiting", l10n::shared::waitingFor),
    {"done", "Done", "Terminado", "Terminé", "Finito"},
    {"error", "Error", "Error", "Erreur", "Errore"},
    {"idle", "Ready", "Listo", "Prêt", "Pronto"},
    {"kept", "Kept if the connection drops", "Se mantiene si se cae la conexión", "Gardé si la connexion tombe",
     "Mantenuto se cade la connessione"},
    {"secs", "{n} s", "{n} s", "{n} s", "{n} s"},
    {"minSecs", "{m} min {s} s", "{m} min {s} s", "{m} min {s} s", "{m} min {s} s"},
    l10n::rowOf("hoursMins", l10n::shared::hours),
    {"inTurn", "{time} in this turn", "{time} en este turno", "{time} dans ce tour", "{time} in questo turno"},
    {"turnTokens", "{n} tokens this turn", "{n} tokens en este turno", "{n} jetons dans ce tour",
     "{n} token in questo turno"},
    {"context", "Context", "Contexto", "Contexte", "Contesto"},
    {"tokens", "Tokens", "Tokens", "Jetons", "Token"},
    {"model", "Model", "Modelo", "Modèle", "Modello"},
    {"effort", "Effort", "Esfuerzo", "Effort", "Impegno"},
    {"mode", "Mode", "Modo", "Mode", "Modalità"},
    {"nextMode", "Next mode", "Siguiente modo", "Mode suivant", "Modalità successiva"},
    {"permissions", "Permissions", "Permisos", "Autorisations", "Permessi"},
    {"controls", "Controls", "Controles", "Commandes", "Controlli"},
    {"leftShort", "{n}% left", "Queda un {n}%", "{n} % restant", "{n}% rimasto"},
    {"waitingCount", "{n} waiting", "{n} esperando", "{n} en attente", "{n} in attesa"},
    {"mode_default", "Manual", "Manual", "Manuel", "Manuale"},
    {"mode_acceptEdits", "Accept edits", "Aceptar cambios", "Accepter les modifications", "Accetta le modifiche"},
    {"mode_plan", "Plan", "Plan", "Plan", "Piano"},
    {"mode_auto", "Auto", "Auto", "Auto", "Auto"},
    {"mode_dontAsk", "Don't ask", "No preguntar", "Ne pas demander", "Non chiedere"},
    {"mode_bypassPermissions", "Bypass permissions", "Saltar permisos", "Ignorer les autorisations",
     "Salta i permessi"},
    {"mode_yolo", "YOLO", "YOLO", "YOLO", "YOLO"},
    {"atPrompt", "Available when {tool} is at its prompt.", "Disponible cuando {tool} esté en su prompt.",
     "Disponible quand {tool} attend à son invite.", "Disponibile quando {tool} è al suo prompt."},
    {"tasks", "Tasks", "Tareas", "Tâches", "Attività"},
    {"tasksDone", "{done} of {all} done", "{done} de {all} hechas", "{done} sur {all} faites", "{done} di {all} fatte"},
    {"asks", "{tool} asks", "{tool} pregunta", "{tool} demande", "{tool} chiede"},
    {"asksAuth", "{tool} asks you to sign in. Go to the terminal to continue.",
     "{tool} te pide iniciar sesión. Ve al terminal para continuar.",
     "{tool} vous demande de vous connecter. Allez au terminal pour continuer.",
     "{tool} ti chiede di accedere. Vai al terminale per continuare."},
    {"questionGone", "That question is no longer on screen. Nothing was sent.",
     "Esa pregunta ya no está en pantalla. No se envió nada.",
     "Cette question n'est plus à l'écran. Rien n'a été envoyé.",
     "Quella domanda non è più sullo schermo. Non è stato inviato nulla."},
    {"sent", "Sent", "Enviado", "Envoyé", "Inviato"},
    {"message", "Message to {tool}", "Mensaje para {tool}", "Message à {tool}", "Messaggio a {tool}"},
    {"send", "Send", "Enviar", "Envoyer", "Invia"},
    {"dictate", "Dictate", "Dictar", "Dicter", "Detta"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"listening", "Listening", "Escuchando", "À l'écoute", "In ascolto"},
    {"checkText", "Check the text, then send it.", "Revisa el texto y luego envíalo.",
     "Vérifiez le texte, puis envoyez-le.", "Controlla il testo, poi invialo."},
    {"micDenied", "To dictate, allow the microphone and speech recognition for Quorvane in Settings.",
     "Para dictar, permite el micrófono y el reconocimiento de voz para Quorvane en Ajustes.",
     "Pour dicter, autorisez le micro et la reconnaissance vocale pour Quorvane dans Réglages.",
     "Per dettare, consenti il microfono e il riconoscimento vocale a Quorvane in Impostazioni."},
    {"openSettings", "Open Settings", "Abrir Ajustes", "Ouvrir Réglages", "Apri Impostazioni"},
    {"openSystemSettings", "Open System Settings", "Abrir Ajustes del Sistema", "Ouvrir Réglages Système",
     "Apri Impostazioni di Sistema"},
    {"noDictation", "Dictation is not available on this device.", "El dictado no está disponible en este dispositivo.",
     "La dictée n'est pas disponible sur cet appareil.", "La dettatura non è disponibile su questo dispositivo."},
    {"goToTerminal", "Go to terminal", "Ir al terminal", "Aller au terminal", "Vai al terminale"},
};

const l10n::TextTable &agentTable()
{
    static const l10n::TextTable texts(agentRows);
    return texts;
}

} // namespace

AT::AT(const QString &localeTag) : _language(l10n::TextTable::languageOfTag(localeTag)) { }

QString AT::t(const QString &key, const QHash<QString, QString> &values) const
{
    return agentTable().text(_language, key, values);
}

QString AT::took(qint64 seconds) const
{
    if (seconds < 60) return t(QStringLiteral("secs"), {{QStringLiteral("n"), QString::number(seconds)}});
    if (seconds > 3599)
        return t(QStringLiteral("hoursMins"),
                 {{QStringLiteral("h"), QString::number(seconds / 3600)},
                  {QStringLiteral("m"), QString::number((seconds % 3600) / 60)}});
    return t(
        QStringLiteral("minSecs"),
        {{QStringLiteral("m"), QString::number(seconds / 60)}, {QStringLiteral("s"), QString::number(seconds % 60)}});
}

QString AT::phaseLabel(const QString &phase) const
{
    if (phase == QLatin1String("waiting") || phase == QLatin1String("working") || phase == QLatin1String("done") ||
        phase == QLatin1String("error"))
        return t(phase);
    return t(QStringLiteral("idle"));
}

} // namespace agents
