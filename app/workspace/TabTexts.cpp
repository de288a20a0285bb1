#include "app/workspace/TabTexts.h"

namespace workspace {

namespace {

constexpr l10n::TextRow tabRows[] = {
    // States and news of a tab.
    {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
    {"reconnecting", "Reconnecting...", "Reconectando...", "Reconnexion...", "Riconnessione in corso..."},
    {"connectingTo", "Connecting to {name}", "Conectando con {name}", "Connexion à {name}", "Connessione a {name}"},
    {"closed", "Closed", "Cerrada", "Fermée", "Chiusa"},
    {"failed", "Connection failed", "Conexión fallida", "Échec de la connexion", "Connessione fallita"},
    {"waiting", "Waiting for your answer", "Esperando tu respuesta", "En attente de votre réponse",
     "In attesa della tua risposta"},
    {"newOutput", "New output", "Datos nuevos", "Nouvelles données", "Nuovi dati"},
    // The session tab.
    {"tryAgain", "Try again", "Reintentar", "Réessayer", "Riprova"},
    // Closing a tab with a live connection.
    {"closeOneSession", "Close 1 session?", "¿Cerrar 1 sesión?", "Fermer 1 session ?", "Chiudere 1 sessione?"},
    {"closeSessions", "Close {n} sessions?", "¿Cerrar {n} sesiones?", "Fermer {n} sessions ?",
     "Chiudere {n} sessioni?"},
    {"closeOneSessionText", "The connection to {name} ends, with what runs in it.",
     "La conexión con {name} termina, con lo que se ejecuta en ella.",
     "La connexion à {name} se termine, avec ce qui s'y exécute.",
     "La connessione a {name} termina, con ciò che vi è in esecuzione."},
    {"closeSessionsText", "Their connections end, with what runs in them.",
     "Sus conexiones terminan, con lo que se ejecuta en ellas.",
     "Leurs connexions se terminent, avec ce qui s'y exécute.",
     "Le loro connessioni terminano, con ciò che vi è in esecuzione."},
    {"closeConfirm", "Close", "Cerrar", "Fermer", "Chiudi"},
    // Quitting with a live connection.
    {"quitTitle", "Quit Quorvane?", "¿Salir de Quorvane?", "Quitter Quorvane ?", "Uscire da Quorvane?"},
    {"quitSessionsText", "{n} connections end, with what runs in them.",
     "{n} conexiones terminan, con lo que se ejecuta en ellas.",
     "{n} connexions se terminent, avec ce qui s'y exécute.",
     "{n} connessioni terminano, con ciò che vi è in esecuzione."},
    // The bar.
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"chooseVault", "Choose a vault", "Elegir una bóveda", "Choisir un coffre", "Scegli un vault"},
    {"allVaults", "All vaults", "Todas las bóvedas", "Tous les coffres", "Tutti i vault"},
    {"stopTypingAll", "Stop typing to all", "Dejar de escribir a todos", "Arrêter la saisie vers tous",
     "Smetti di scrivere a tutti"},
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
    {"several", "Several sessions", "Varias sesiones", "Plusieurs sessions", "Più sessioni"},
    {"addServer", "Add a server", "Añadir un servidor", "Ajouter un serveur", "Aggiungi un server"},
    {"layout", "Layout", "Disposición", "Disposition", "Disposizione"},
    {"fill", "Fill with open sessions", "Rellenar con las sesiones abiertas", "Remplir avec les sessions ouvertes",
     "Riempi con le sessioni aperte"},
    {"record", "Record and share", "Grabar y compartir", "Enregistrer et partager", "Registra e condividi"},
    {"hideAlways", "Always for this server", "Siempre para este servidor", "Toujours pour ce serveur",
     "Sempre per questo server"},
    {"shell", "Shell", "Shell", "Shell", "Shell"},
    {"connectionDetails", "Connection details", "Detalles de la conexión", "Détails de la connexion",
     "Dettagli della connessione"},
    {"shellIntegration", "Shell integration", "Integración del shell", "Intégration du shell",
     "Integrazione della shell"},
    {"importHistory", "Import shell history", "Importar historial del shell", "Importer l'historique du shell",
     "Importa cronologia della shell"},
    {"renameHint", "The name lasts until the session closes. Leave it empty to bring back the original one.",
     "El nombre se mantiene mientras la sesión está abierta. Déjalo vacío para volver al original.",
     "Le nom reste tant que la session est ouverte. Laissez-le vide pour revenir au nom d'origine.",
     "Il nome resta finché la sessione è aperta. Lascialo vuoto per tornare a quello originale."},
    {"newWindowInSession", "New window in session", "Nueva ventana en la sesión", "Nouvelle fenêtre dans la session",
     "Nuova finestra nella sessione"},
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
