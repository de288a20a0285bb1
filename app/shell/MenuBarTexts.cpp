#include "app/shell/MenuBarTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace shell {

namespace {

constexpr l10n::TextRow menuRows[] = {
    {"appMenu", "Quorvane", "Quorvane", "Quorvane", "Quorvane"},
    {"checkUpdates", "Check for updates…", "Buscar actualizaciones…", "Rechercher des mises à jour…",
     "Controlla aggiornamenti…"},
    {"settings", "Settings…", "Ajustes…", "Réglages…", "Impostazioni…"},
    l10n::rowOf("lock", l10n::shared::lockQuorvane),
    {"quit", "Quit", "Salir", "Quitter", "Esci"},
    {"file", "File", "Archivo", "Fichier", "File"},
    {"newServer", "New server…", "Nuevo servidor…", "Nouveau serveur…", "Nuovo server…"},
    l10n::rowOf("newLocal", l10n::shared::newLocal),
    {"newTab", "New tab", "Nueva pestaña", "Nouvel onglet", "Nuova scheda"},
    l10n::rowOf("reopenClosed", l10n::shared::reopenClosedSession),
    l10n::rowOf("joinShared", l10n::shared::joinShared),
    {"newWindow", "New window", "Nueva ventana", "Nouvelle fenêtre", "Nuova finestra"},
    {"import", "Import", "Importar", "Importer", "Importa"},
    l10n::rowOf("importSshConfig", l10n::shared::importSshConfig),
    l10n::rowOf("importCsv", l10n::shared::importCsv),
    l10n::rowOf("importPutty", l10n::shared::importPutty),
    l10n::rowOf("fromCloud", l10n::shared::fromCloud),
    l10n::rowOf("importKnownHosts", l10n::shared::importKnownHosts),
    {"closeTab", "Close tab", "Cerrar pestaña", "Fermer l'onglet", "Chiudi scheda"},
    l10n::rowOf("closeSession", l10n::shared::closeSession),
    {"closeWindow", "Close window", "Cerrar ventana", "Fermer la fenêtre", "Chiudi finestra"},
    {"edit", "Edit", "Edición", "Édition", "Modifica"},
    {"undo", "Undo", "Deshacer", "Annuler", "Annulla"},
    {"redo", "Redo", "Rehacer", "Rétablir", "Ripeti"},
    {"cut", "Cut", "Cortar", "Couper", "Taglia"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"paste", "Paste", "Pegar", "Coller", "Incolla"},
    {"selectAll", "Select all", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto"},
    {"find", "Find", "Buscar", "Rechercher", "Trova"},
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    l10n::rowOf("palette", l10n::shared::commandPalette),
    l10n::rowOf("ask", l10n::shared::askCommand),
    {"view", "View", "Ver", "Affichage", "Vista"},
    {"hideSidebar", "Hide sidebar", "Ocultar barra lateral", "Masquer la barre latérale", "Nascondi barra laterale"},
    {"showSidebar", "Show sidebar", "Mostrar barra lateral", "Afficher la barre latérale", "Mostra barra laterale"},
    {"onePane", "One pane", "Un panel", "Un seul panneau", "Un solo pannello"},
    l10n::rowOf("splitSide", l10n::shared::tmuxSplitRight),
    l10n::rowOf("splitDown", l10n::shared::tmuxSplitDown),
    {"twoSide", "Two side by side", "Dos lado a lado", "Deux côte à côte", "Due affiancati"},
    {"twoStacked", "Two stacked", "Dos apilados", "Deux superposés", "Due sovrapposti"},
    {"grid", "Four in a grid", "Cuatro en cuadrícula", "Quatre en grille", "Quattro in griglia"},
    {"mainAndTwo", "One large and two", "Uno grande y dos", "Un grand et deux", "Uno grande e due"},
    {"evenSizes", "Even sizes", "Tamaños iguales", "Tailles égales", "Misure uguali"},
    l10n::rowOf("tileAll", l10n::shared::tileAll),
    l10n::rowOf("backToTabs", l10n::shared::backToTabs),
    {"typeToAll", "Type to all", "Escribir a todos", "Saisir vers tous", "Scrivi a tutti"},
    {"zoomIn", "Zoom In", "Ampliar", "Zoom avant", "Ingrandisci"},
    {"zoomOut", "Zoom out", "Reducir", "Zoom arrière", "Riduci"},
    {"actualSize", "Actual size", "Tamaño real", "Taille réelle", "Dimensioni reali"},
    {"session", "Session", "Sesión", "Session", "Sessione"},
    {"connect", "Connect…", "Conectar…", "Se connecter…", "Connetti…"},
    {"reconnect", "Reconnect", "Reconectar", "Reconnecter", "Riconnetti"},
    {"disconnect", "Disconnect", "Desconectar", "Se déconnecter", "Disconnetti"},
    {"newSessionHere", "New session on this server", "Nueva sesión en este servidor", "Nouvelle session sur ce serveur",
     "Nuova sessione su questo server"},
    l10n::rowOf("rename", l10n::shared::renameSession),
    l10n::rowOf("history", l10n::shared::commandHistory),
    l10n::rowOf("previousCommand", l10n::shared::previousCommand),
    l10n::rowOf("nextCommand", l10n::shared::nextCommand),
    l10n::rowOf("startRecording", l10n::shared::startRecording),
    l10n::rowOf("stopRecording", l10n::shared::stopRecording),
    l10n::rowOf("hide", l10n::shared::hideSensitiveData),
    l10n::rowOf("hideStop", l10n::shared::stopHidingSensitiveData),
    l10n::rowOf("share", l10n::shared::shareSession),
    l10n::rowOf("stopSharing", l10n::shared::stopSharing),
    l10n::rowOf("broadcast", l10n::shared::broadcastTitle),
    {"window", "Window", "Ventana", "Fenêtre", "Finestra"},
    l10n::rowOf("moveToNew", l10n::shared::moveToNewWindow),
    {"backToMain", "Back to main window", "Volver a la ventana principal", "Revenir à la fenêtre principale",
     "Riporta nella finestra principale"},
    {"help", "Help", "Ayuda", "Aide", "Aiuto"},
    {"quorvaneHelp", "Quorvane help", "Ayuda de Quorvane", "Aide de Quorvane", "Guida di Quorvane"},
    l10n::rowOf("shortcuts", l10n::shared::keyboardShortcuts),
    l10n::rowOf("feedback", l10n::shared::feedback),
    {"closeWindowTitle", "Close this window?", "¿Cerrar esta ventana?", "Fermer cette fenêtre ?",
     "Chiudere questa finestra?"},
    {"closeWindowOne", "1 session is open here. It can go back to the main window and keep running.",
     "Hay 1 sesión abierta aquí. Puede volver a la ventana principal sin interrumpirse.",
     "1 session est ouverte ici. Elle peut revenir dans la fenêtre principale sans s’interrompre.",
     "Qui è aperta 1 sessione. Può tornare nella finestra principale senza interrompersi."},
    {"closeWindowMany", "{n} sessions are open here. They can go back to the main window and keep running.",
     "Hay {n} sesiones abiertas aquí. Pueden volver a la ventana principal sin interrumpirse.",
     "{n} sessions sont ouvertes ici. Elles peuvent revenir dans la fenêtre principale sans s’interrompre.",
     "Qui sono aperte {n} sessioni. Possono tornare nella finestra principale senza interrompersi."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"closeSessions", "Close sessions", "Cerrar las sesiones", "Fermer les sessions", "Chiudi le sessioni"},
    l10n::rowOf("locked", l10n::shared::locked),
    {"lockedNote", "Sessions keep running. Unlock in the main window.",
     "Las sesiones siguen en marcha. Desbloquea en la ventana principal.",
     "Les sessions continuent. Déverrouillez dans la fenêtre principale.",
     "Le sessioni continuano. Sblocca nella finestra principale."},
    l10n::rowOf("nothingImported", l10n::shared::nothingImportedBecause),
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(menuRows);
    return t;
}

} // namespace

MenuBarTexts::MenuBarTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString MenuBarTexts::t(const char *key) const { return table().text(_language, QLatin1String(key)); }

QString MenuBarTexts::closeWindowMessage(int sessions) const
{
    if (sessions == 1) return t("closeWindowOne");
    return table().text(_language, QStringLiteral("closeWindowMany"),
                        {{QStringLiteral("n"), QString::number(sessions)}});
}

} // namespace shell
