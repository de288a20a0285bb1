#include "app/workspace/TabTexts.h"
#include "l10n/gen/Shared.h"

namespace workspace {

namespace {

constexpr l10n::TextRow tabRows[] = {
    // States and news of a tab.
    {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
    l10n::rowOf("reconnecting", l10n::shared::reconnecting),
    {"connectingTo", "Connecting to {name}", "Conectando con {name}", "Connexion à {name}", "Connessione a {name}"},
    {"closed", "Closed", "Cerrada", "Fermée", "Chiusa"},
    l10n::rowOf("failed", l10n::shared::failed),
    l10n::rowOf("waiting", l10n::shared::waitingAnswer),
    {"newOutput", "New output", "Datos nuevos", "Nouvelles données", "Nuovi dati"},
    // The session tab.
    {"tryAgain", "Try again", "Reintentar", "Réessayer", "Riprova"},
    // Quitting with a live connection.
    {"closeOneSessionText", "The connection to {name} ends, with what runs in it.",
     "La conexión con {name} termina, con lo que se ejecuta en ella.",
     "La connexion à {name} se termine, avec ce qui s'y exécute.",
     "La connessione a {name} termina, con ciò che vi è in esecuzione."},
    {"quitTitle", "Quit Quorvane?", "¿Salir de Quorvane?", "Quitter Quorvane ?", "Uscire da Quorvane?"},
    {"quitSessionsText", "{n} connections end, with what runs in them.",
     "{n} conexiones terminan, con lo que se ejecuta en ellas.",
     "{n} connexions se terminent, avec ce qui s'y exécute.",
     "{n} connessioni terminano, con ciò che vi è in esecuzione."},
    // The bar.
    {"files", "Files", "Archivos", "Fichiers", "File"},
    l10n::rowOf("chooseVault", l10n::shared::chooseVault),
    {"allVaults", "All vaults", "Todas las bóvedas", "Tous les coffres", "Tutti i vault"},
    l10n::rowOf("stopTypingAll", l10n::shared::stopTypingToAll),
    {"typingGoes", "Typing goes to {n} of {m} panes", "Lo que escribes va a {n} de {m} paneles",
     "La saisie va vers {n} panneaux sur {m}", "Ciò che scrivi va a {n} pannelli su {m}"},
    {"typingGoesProduction", "Typing goes to {n} of {m} panes, production included",
     "Lo que escribes va a {n} de {m} paneles, producción incluida",
     "La saisie va vers {n} panneaux sur {m}, production comprise",
     "Ciò che scrivi va a {n} pannelli su {m}, produzione compresa"},
    {"sidePanel", "Side panel", "Panel lateral", "Panneau latéral", "Pannello laterale"},
    {"workgroupNotSaved", "Not saved", "Sin guardar", "Non enregistré", "Non salvato"},
    {"workgroupEdited", "Edited", "Modificado", "Modifié", "Modificato"},
    {"workgroupSave", "Save", "Guardar", "Enregistrer", "Salva"},
    // The tab menu.
    {"appearance", "Appearance", "Apariencia", "Apparence", "Aspetto"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"closeOthers", "Close other sessions", "Cerrar las demás sesiones", "Fermer les autres sessions",
     "Chiudi le altre sessioni"},
    {"closeRight", "Close sessions to the right", "Cerrar las sesiones a la derecha", "Fermer les sessions à droite",
     "Chiudi le sessioni a destra"},
    l10n::rowOf("several", l10n::shared::severalSessions),
    {"addServer", "Add a server", "Añadir un servidor", "Ajouter un serveur", "Aggiungi un server"},
    {"layout", "Layout", "Disposición", "Disposition", "Disposizione"},
    {"fill", "Fill with open sessions", "Rellenar con las sesiones abiertas", "Remplir avec les sessions ouvertes",
     "Riempi con le sessioni aperte"},
    l10n::rowOf("record", l10n::shared::recordAndShare),
    l10n::rowOf("hideAlways", l10n::shared::hideSensitiveAlways),
    {"shell", "Shell", "Shell", "Shell", "Shell"},
    l10n::rowOf("connectionDetails", l10n::shared::detailTitle),
    l10n::rowOf("shellIntegration", l10n::shared::sheetTitle),
    l10n::rowOf("importHistory", l10n::shared::importShellHistory),
    {"renameHint", "The name lasts until the session closes. Leave it empty to bring back the original one.",
     "El nombre se mantiene mientras la sesión está abierta. Déjalo vacío para volver al original.",
     "Le nom reste tant que la session est ouverte. Laissez-le vide pour revenir au nom d'origine.",
     "Il nome resta finché la sessione è aperta. Lascialo vuoto per tornare a quello originale."},
    l10n::rowOf("newWindowInSession", l10n::shared::newWindowInSession),
    // Detached windows.
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(tabRows);
    return texts;
}

} // namespace

TabTexts::TabTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString TabTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

} // namespace workspace
