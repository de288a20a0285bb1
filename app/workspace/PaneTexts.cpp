#include "app/workspace/PaneTexts.h"

#include "l10n/Plural.h"

namespace workspace {

namespace {

// clang-format off
constexpr l10n::TextRow paneRows[] = {
    // Pane headers.
    {"leftOut", "Left out", "Excluido", "Exclu", "Escluso"},
    {"receiving", "Receiving", "Recibe", "Reçoit", "Riceve"},
    {"focusPane", "Focus on this pane", "Poner en primer plano", "Mettre au premier plan", "Metti in primo piano"},
    {"showAllPanes", "Show all panes", "Mostrar todos los paneles", "Afficher tous les panneaux", "Mostra tutti i pannelli"},
    {"moveToNewWindow", "Move to new window", "Mover a una ventana nueva", "Déplacer dans une nouvelle fenêtre", "Sposta in una nuova finestra"},
    {"closePane", "Close pane", "Cerrar panel", "Fermer le panneau", "Chiudi pannello"},
    {"connectionFailed", "Connection failed", "Conexión fallida", "Échec de la connexion", "Connessione fallita"},
    {"waitingAnswer", "Waiting for your answer", "Esperando tu respuesta", "En attente de votre réponse", "In attesa della tua risposta"},
    {"newOutput", "New output", "Datos nuevos", "Nouvelles données", "Nuovi dati"},
    // The terminal's menu and the drop hint.
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"paste", "Paste", "Pegar", "Coller", "Incolla"},
    {"ask", "Ask for a command", "Pedir un comando", "Demander une commande", "Chiedi un comando"},
    {"hideValue", "Hide this value", "Ocultar este valor", "Masquer cette valeur", "Nascondi questo valore"},
    {"dropToSend", "Drop to send to {folder} on {server}", "Suelta para enviar a {folder} en {server}", "Déposez pour envoyer vers {folder} sur {server}", "Rilascia per mandare in {folder} su {server}"},
    // The search bar.
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    {"noResults", "No results", "Sin resultados", "Aucun résultat", "Nessun risultato"},
    {"previous", "Previous", "Anterior", "Précédent", "Precedente"},
    {"next", "Next", "Siguiente", "Suivant", "Successivo"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    // The session deck and its tiles.
    {"typeToAll", "Type to all", "Escribir a todos", "Saisir vers tous", "Scrivi a tutti"},
    {"tileAll", "Tile all sessions", "Ver todas las sesiones en mosaico", "Afficher toutes les sessions côte à côte", "Affianca tutte le sessioni"},
    {"backToTabs", "Back to tabs", "Volver a las pestañas", "Revenir aux onglets", "Torna alle schede"},
    {"typingTo.one", "Typing to {n} session", "Escribes a {n} sesión", "Saisie vers {n} session", "Scrivi a {n} sessione"},
    {"typingTo.other", "Typing to {n} sessions", "Escribes a {n} sesiones", "Saisie vers {n} sessions", "Scrivi a {n} sessioni"},
    {"clickToLeaveOut", "Click a session to leave it out or bring it back.", "Haz clic en una sesión para dejarla fuera o incluirla.", "Cliquez sur une session pour l’exclure ou la réintégrer.", "Fai clic su una sessione per escluderla o includerla."},
    {"commandForAll", "Command for all of them", "Comando para todas", "Commande pour toutes", "Comando per tutte"},
    {"send", "Send", "Enviar", "Envoyer", "Invia"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"runOnProduction", "Run this on production?", "¿Ejecutar esto en producción?", "Exécuter ceci en production ?", "Eseguire questo in produzione?"},
    {"productionNote", "This line goes to production servers:", "Esta línea va a servidores de producción:", "Cette ligne part vers des serveurs de production :", "Questa riga va a server di produzione:"},
    {"run", "Run", "Ejecutar", "Exécuter", "Esegui"},
    // Pane notices.
    {"recording", "Recording", "Grabando", "Enregistrement en cours", "Registrazione in corso"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"recordingIdle", "Recording stopped for inactivity.", "Grabación detenida por inactividad.", "Enregistrement arrêté pour inactivité.", "Registrazione fermata per inattività."},
    {"recordingFull", "Recording stopped: the storage limit was reached. Nothing was deleted.", "Grabación detenida: se alcanzó el límite de espacio. No se eliminó nada.", "Enregistrement arrêté : limite d'espace atteinte. Rien n'a été supprimé.", "Registrazione fermata: raggiunto il limite di spazio. Non è stato eliminato nulla."},
    {"recordingFailed", "Recording stopped: the file could not be written.", "Grabación detenida: no se pudo escribir el archivo.", "Enregistrement arrêté : le fichier n'a pas pu être écrit.", "Registrazione fermata: il file non si è potuto scrivere."},
    {"reconnectedNew", "Reconnected in a new shell. Programs from the old one may have ended.", "Reconectado en un nuevo shell. Los programas del anterior pueden haber terminado.", "Reconnecté dans un nouveau shell. Les programmes de l'ancien ont pu s'arrêter.", "Riconnesso in una nuova shell. I programmi di quella vecchia potrebbero essere terminati."},
    {"keptBack", "Back in your session. Nothing was lost.", "De vuelta en tu sesión. No se perdió nada.", "De retour dans votre session. Rien n'a été perdu.", "Di nuovo nella tua sessione. Non si è perso niente."},
    {"moshSilent", "No contact with the server for {n} s. Mosh keeps trying.", "Sin contacto con el servidor desde hace {n} s. Mosh sigue intentándolo.", "Aucun contact avec le serveur depuis {n} s. Mosh continue d’essayer.", "Nessun contatto con il server da {n} s. Mosh continua a provare."},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(paneRows);
    return texts;
}

} // namespace

PaneTexts::PaneTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString PaneTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

QString PaneTexts::count(const QString &key, int n) const
{
    const bool one = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One;
    return table().text(_language, key + (one ? QStringLiteral(".one") : QStringLiteral(".other")),
                        {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace workspace
