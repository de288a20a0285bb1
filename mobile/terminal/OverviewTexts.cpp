#include "mobile/terminal/OverviewTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace mobile {

namespace {

// clang-format off
constexpr l10n::TextRow overviewRows[] = {
    {"newSession", "New session", "Nueva sesión", "Nouvelle session", "Nuova sessione"},
    l10n::rowOf("reconnecting", l10n::shared::reconnecting),
    l10n::rowOf("lost", l10n::shared::lost),
    l10n::rowOf("closed", l10n::shared::closed),
    l10n::rowOf("failed", l10n::shared::failed),
    {"production", "Production", "Producción", "Production", "Produzione"},
    l10n::rowOf("finished", l10n::shared::commandDone),
    {"newOutput", "New output", "Datos nuevos", "Nouvelles données", "Nuovi dati"},
    {"receiving", "Receiving", "Recibe", "Reçoit", "Riceve"},
    l10n::rowOf("closeSession", l10n::shared::closeSession),
    {"select", "Select", "Seleccionar", "Sélectionner", "Seleziona"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"chooseSessions", "Choose sessions", "Elegir sesiones", "Choisir des sessions", "Scegli le sessioni"},
    {"selected.one", "{n} selected", "{n} seleccionada", "{n} sélectionnée", "{n} selezionata"},
    {"selected.other", "{n} selected", "{n} seleccionadas", "{n} sélectionnées", "{n} selezionate"},
    {"typeToAll", "Type to all", "Escribir a todas", "Saisir vers toutes", "Scrivi a tutte"},
    {"writingHint", "Tap a session to leave it out or bring it back.", "Toca una sesión para dejarla fuera o volver a incluirla.", "Touchez une session pour l'exclure ou la reprendre.", "Tocca una sessione per escluderla o riprenderla."},
    l10n::rowOf("productionTitle", l10n::shared::typeProductionTitle),
    l10n::rowOf("productionWarning", l10n::shared::typeProductionLine),
    {"turnOn", "Turn on", "Activar", "Activer", "Attiva"},
    // The session dock.
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    l10n::rowOf("stopTypingToAll", l10n::shared::stopTypingToAll),
    {"sessionOverview", "Session overview", "Vista de sesiones", "Vue des sessions", "Panoramica sessioni"},
    {"sessionsCount.one", "{n} session", "{n} sesión", "{n} session", "{n} sessione"},
    {"sessionsCount.other", "{n} sessions", "{n} sesiones", "{n} sessions", "{n} sessioni"},
    {"waiting.one", "{n} waiting", "{n} esperando", "{n} en attente", "{n} in attesa"},
    {"waiting.other", "{n} waiting", "{n} esperando", "{n} en attente", "{n} in attesa"},
    {"typingTo.one", "To {n} session", "A {n} sesión", "Vers {n} session", "A {n} sessione"},
    {"typingTo.other", "To {n} sessions", "A {n} sesiones", "Vers {n} sessions", "A {n} sessioni"},
    {"sessions", "Sessions", "Sesiones", "Sessions", "Sessioni"},
    // The pane strip.
    l10n::rowOf("switchSession", l10n::shared::switchSession),
    {"typingToAll", "Typing to all", "Escribiendo a todas", "Saisie vers toutes", "Scrittura a tutte"},
    {"typingReach", "Typing goes to {h} of {t} panes", "Lo que escribes va a {h} de {t} paneles", "La saisie va vers {h} panneaux sur {t}", "Quello che scrivi va a {h} pannelli su {t}"},
    {"productionIncluded", ", production included", ", producción incluida", ", production comprise", ", produzione inclusa"},
    l10n::rowOf("paneOf", l10n::shared::paneOf),
    {"leftOut", "Left out", "Excluido", "Exclu", "Escluso"},
    {"takeBack", "Include in typing to all", "Incluir al escribir a todas", "Inclure dans la saisie vers toutes", "Includi nella scrittura a tutte"},
    {"leaveOut", "Leave out of typing to all", "Excluir al escribir a todas", "Exclure de la saisie vers toutes", "Escludi dalla scrittura a tutte"},
};
// clang-format on

const l10n::TextTable &overviewTable()
{
    static const l10n::TextTable texts(overviewRows);
    return texts;
}

} // namespace

OverviewTexts::OverviewTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString OverviewTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return overviewTable().text(_language, key, values);
}

QString OverviewTexts::count(const QString &key, int n) const
{
    const bool one = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One;
    return overviewTable().text(_language, key + (one ? QStringLiteral(".one") : QStringLiteral(".other")),
                                {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace mobile
