#include "app/shell/MenuBarTexts.h"

#include "l10n/TextTable.h"

namespace shell {

namespace {

constexpr l10n::TextRow menuRows[] = {
    {"appMenu", "Quorvane", "Quorvane", "Quorvane", "Quorvane"},
    {"checkUpdates", "Check for updates…", "Buscar actualizaciones…", "Rechercher des mises à jour…",
     "Controlla aggiornamenti…"},
    {"settings", "Settings…", "Ajustes…", "Réglages…", "Impostazioni…"},
    {"lock", "Lock Quorvane", "Bloquear Quorvane", "Verrouiller Quorvane", "Blocca Quorvane"},
    {"quit", "Quit", "Salir", "Quitter", "Esci"},
    {"file", "File", "Archivo", "Fichier", "File"},
    {"newServer", "New server…", "Nuevo servidor…", "Nouveau serveur…", "Nuovo server…"},
    {"newLocal", "New local terminal", "Nuevo terminal local", "Nouveau terminal local", "Nuovo terminale locale"},
    {"newTab", "New tab", "Nueva pestaña", "Nouvel onglet", "Nuova scheda"},
    {"reopenClosed", "Reopen closed session", "Reabrir la sesión cerrada", "Rouvrir la session fermée",
     "Riapri la sessione chiusa"},
    {"joinShared", "Join a shared session", "Unirse a una sesión compartida", "Rejoindre une session partagée",
     "Partecipa a una sessione condivisa"},
    {"newWindow", "New window", "Nueva ventana", "Nouvelle fenêtre", "Nuova finestra"},
    {"import", "Import", "Importar", "Importer", "Importa"},
    {"importSshConfig", "Import ~/.ssh/config", "Importar ~/.ssh/config", "Importer ~/.ssh/config",
     "Importa ~/.ssh/config"},
    {"importCsv", "Import CSV file", "Importar archivo CSV", "Importer un fichier CSV", "Importa file CSV"},
    {"importPutty", "Import PuTTY sessions (.reg)", "Importar sesiones de PuTTY (.reg)",
     "Importer des sessions PuTTY (.reg)", "Importa sessioni PuTTY (.reg)"},
    {"fromCloud", "From the cloud", "Desde la nube", "Depuis le cloud", "Dal cloud"},
    {"importKnownHosts", "Import ~/.ssh/known_hosts", "Importar ~/.ssh/known_hosts", "Importer ~/.ssh/known_hosts",
     "Importa ~/.ssh/known_hosts"},
    {"closeTab", "Close tab", "Cerrar pestaña", "Fermer l'onglet", "Chiudi scheda"},
    {"closeSession", "Close session", "Cerrar sesión", "Fermer la session", "Chiudi sessione"},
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
    {"palette", "Command palette", "Paleta de comandos", "Palette de commandes", "Palette dei comandi"},
    {"ask", "Ask for a command", "Pedir un comando", "Demander une commande", "Chiedi un comando"},
    {"view", "View", "Ver", "Affichage", "Vista"},
    {"hideSidebar", "Hide sidebar", "Ocultar barra lateral", "Masquer la barre latérale", "Nascondi barra laterale"},
    {"showSidebar", "Show sidebar", "Mostrar barra lateral", "Afficher la barre latérale", "Mostra barra laterale"},
    {"onePane", "One pane", "Un panel", "Un seul panneau", "Un solo pannello"},
    {"splitSide", "Split side by side", "Dividir en paralelo", "Diviser côte à côte", "Dividi affiancati"},
    {"splitDown", "Split top and bottom", "Dividir arriba y abajo", "Diviser en haut et en bas",
     "Dividi sopra e sotto"},
    {"twoSide", "Two side by side", "Dos lado a lado", "Deux côte à côte", "Due affiancati"},
    {"twoStacked", "Two stacked", "Dos apilados", "Deux superposés", "Due sovrapposti"},
    {"grid", "Four in a grid", "Cuatro en cuadrícula", "Quatre en grille", "Quattro in griglia"},
    {"mainAndTwo", "One large and two", "Uno grande y dos", "Un grand et deux", "Uno grande e due"},
    {"evenSizes", "Even sizes", "Tamaños iguales", "Tailles égales", "Misure uguali"},
    {"tileAll", "Tile all sessions", "Ver todas las sesiones en mosaico", "Afficher toutes les sessions côte à côte",
     "Affianca tutte le sessioni"},
    {"backToTabs", "Back to tabs", "Volver a las pestañas", "Revenir aux onglets", "Torna alle schede"},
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
    {"rename", "Rename session", "Renombrar la sesión", "Renommer la session", "Rinomina la sessione"},
    {"history", "Command history", "Historial de comandos", "Historique des commandes", "Cronologia dei comandi"},
    {"previousCommand", "Previous command", "Comando anterior", "Commande précédente", "Comando precedente"},
    {"nextCommand", "Next command", "Comando siguiente", "Commande suivante", "Comando successivo"},
    {"startRecording", "Start recording", "Iniciar grabación", "Démarrer l'enregistrement", "Avvia registrazione"},
    {"stopRecording", "Stop recording", "Detener grabación", "Arrêter l'enregistrement", "Ferma registrazione"},
    {"hide", "Hide sensitive data", "Ocultar datos sensibles", "Masquer les données sensibles",
     "Nascondi dati sensibili"},
    {"hideStop", "Stop hiding sensitive data", "Dejar de ocultar datos sensibles",
     "Ne plus masquer les données sensibles", "Smetti di nascondere i dati sensibili"},
    {"share", "Share session", "Compartir sesión", "Partager la session", "Condividi sessione"},
    {"stopSharing", "Stop sharing", "Dejar de compartir", "Arrêter le partage", "Interrompi condivisione"},
    {"broadcast", "Send to several sessions", "Enviar a varias sesiones", "Envoyer à plusieurs sessions",
     "Invia a più sessioni"},
    {"window", "Window", "Ventana", "Fenêtre", "Finestra"},
    {"moveToNew", "Move to new window", "Mover a una ventana nueva", "Déplacer dans une nouvelle fenêtre",
     "Sposta in una nuova finestra"},
    {"backToMain", "Back to main window", "Volver a la ventana principal", "Revenir à la fenêtre principale",
     "Riporta nella finestra principale"},
    {"help", "Help", "Ayuda", "Aide", "Aiuto"},
    {"quorvaneHelp", "Quorvane help", "Ayuda de Quorvane", "Aide de Quorvane", "Guida di Quorvane"},
    {"shortcuts", "Keyboard shortcuts", "Atajos de teclado", "Raccourcis clavier", "Scorciatoie da tastiera"},
    {"feedback", "Rate and send feedback", "Valorar y enviar comentarios", "Noter et envoyer un avis",
     "Valuta e invia un feedback"},
    {"closeWindowTitle", "Close this window?", "¿Cerrar esta ventana?", "Fermer cette fenêtre ?",
     "Chiudere questa finestra?"},
    {"closeWindowOne", "1 session is open here. It can go back to the main window and keep running.",
     "Aquí hay 1 sesión abierta. Puede volver a la ventana principal y seguir en marcha.",
     "1 session est ouverte ici. Elle peut revenir dans la fenêtre principale et continuer.",
     "Qui è aperta 1 sessione. Può tornare nella finestra principale e continuare."},
    {"closeWindowMany", "{n} sessions are open here. They can go back to the main window and keep running.",
     "Aquí hay {n} sesiones abiertas. Pueden volver a la ventana principal y seguir en marcha.",
     "{n} sessions sont ouvertes ici. Elles peuvent revenir dans la fenêtre principale et continuer.",
     "Qui sono aperte {n} sessioni. Possono tornare nella finestra principale e continuare."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"closeSessions", "Close sessions", "Cerrar sesiones", "Fermer les sessions", "Chiudi sessioni"},
    {"locked", "Quorvane is locked", "Quorvane está bloqueado", "Quorvane est verrouillé", "Quorvane è bloccato"},
    {"lockedNote", "Sessions keep running. Unlock in the main window.",
     "Las sesiones siguen en marcha. Desbloquea en la ventana principal.",
     "Les sessions continuent. Déverrouillez dans la fenêtre principale.",
     "Le sessioni continuano. Sblocca nella finestra principale."},
    {"nothingImported",
     "Nothing was imported: ", "No se importó nada: ", "Rien n'a été importé : ", "Non è stato importato nulla: "},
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
