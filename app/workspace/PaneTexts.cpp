#include "app/workspace/PaneTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace workspace {

namespace {

// clang-format off
constexpr l10n::TextRow paneRows[] = {
    // Pane headers.
    {"leftOut", "Left out", "Excluido", "Exclu", "Escluso"},
    {"receiving", "Receiving", "Recibe", "Reçoit", "Riceve"},
    l10n::rowOf("focusPane", l10n::shared::focusPane),
    {"showAllPanes", "Show all panes", "Mostrar todos los paneles", "Afficher tous les panneaux", "Mostra tutti i pannelli"},
    l10n::rowOf("moveToNewWindow", l10n::shared::moveToNewWindow),
    {"closePane", "Close pane", "Cerrar panel", "Fermer le panneau", "Chiudi pannello"},
    l10n::rowOf("connectionFailed", l10n::shared::failed),
    l10n::rowOf("waitingAnswer", l10n::shared::waitingAnswer),
    {"newOutput", "New output", "Datos nuevos", "Nouvelles données", "Nuovi dati"},
    // The terminal's menu and the drop hint.
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"paste", "Paste", "Pegar", "Coller", "Incolla"},
    l10n::rowOf("ask", l10n::shared::askCommand),
    l10n::rowOf("hideValue", l10n::shared::hideValue),
    l10n::rowOf("dropToSend", l10n::shared::dropToSend),
    // The search bar.
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    {"noResults", "No results", "Sin resultados", "Aucun résultat", "Nessun risultato"},
    {"previous", "Previous", "Anterior", "Précédent", "Precedente"},
    {"next", "Next", "Siguiente", "Suivant", "Successivo"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    // The session deck and its tiles.
    {"typeToAll", "Type to all", "Escribir a todos", "Saisir vers tous", "Scrivi a tutti"},
    l10n::rowOf("tileAll", l10n::shared::tileAll),
    l10n::rowOf("backToTabs", l10n::shared::backToTabs),
    l10n::rowOf("typingTo.one", l10n::shared::typingToOne),
    l10n::rowOf("typingTo.other", l10n::shared::typingToMany),
    {"clickToLeaveOut", "Click a session to leave it out or bring it back.", "Haz clic en una sesión para dejarla fuera o incluirla.", "Cliquez sur une session pour l’exclure ou la réintégrer.", "Fai clic su una sessione per escluderla o includerla."},
    l10n::rowOf("commandForAll", l10n::shared::commandForAll),
    {"send", "Send", "Enviar", "Envoyer", "Invia"},
    {"done", "Done", "Listo", "OK", "Fine"},
    l10n::rowOf("runOnProduction", l10n::shared::runOnProduction),
    {"productionNote", "This line goes to production servers:", "Esta línea va a servidores de producción:", "Cette ligne part vers des serveurs de production :", "Questa riga va a server di produzione:"},
    {"run", "Run", "Ejecutar", "Exécuter", "Esegui"},
    // Pane notices.
    {"recording", "Recording", "Grabando", "Enregistrement en cours", "Registrazione in corso"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    l10n::rowOf("recordingIdle", l10n::shared::recordingIdle),
    l10n::rowOf("recordingFull", l10n::shared::recordingFull),
    l10n::rowOf("recordingFailed", l10n::shared::recordingFailed),
    l10n::rowOf("reconnectedNew", l10n::shared::reconnectedNew),
    l10n::rowOf("keptBack", l10n::shared::keptBack),
    l10n::rowOf("moshSilent", l10n::shared::moshSilent),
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
