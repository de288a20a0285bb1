#include "mobile/terminal/TerminalPageTexts.h"
#include "l10n/gen/Shared.h"

namespace mobile::term {

namespace {

const l10n::TextRow pageRows[] = {
    l10n::rowOf("reconnectedNew", l10n::shared::reconnectedNew),
    l10n::rowOf("noServersYet", l10n::shared::noServersTitle),
    {"more", "More", "Más", "Plus", "Altro"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"sidePanel", "Side panel", "Panel lateral", "Panneau latéral", "Pannello laterale"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"recording", "Recording", "Grabando", "Enregistrement", "Registrazione"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    l10n::rowOf("recordingIdle", l10n::shared::recordingIdle),
    l10n::rowOf("recordingFull", l10n::shared::recordingFull),
    l10n::rowOf("recordingFailed", l10n::shared::recordingFailed),
    l10n::rowOf("moshSilent", l10n::shared::moshSilent),
    l10n::rowOf("signInNeeded", l10n::shared::signInNeeded),
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"freeText", "Free text", "Texto libre", "Texte libre", "Testo libero"},
    l10n::rowOf("hideKeyboard", l10n::shared::hideKeyboard),
    {"showKeyboard", "Show keyboard", "Mostrar teclado", "Afficher le clavier", "Mostra tastiera"},
    {"keyboardConnected", "A keyboard is connected", "Hay un teclado conectado", "Un clavier est connecté",
     "È collegata una tastiera"},
    {"keyboardConnectedText",
     "The on-screen keyboard stays hidden while a keyboard is connected. To show it, tap the keyboard button at the "
     "bottom right of the screen.",
     "El teclado en pantalla se oculta mientras hay un teclado conectado. Para mostrarlo, toca el botón del teclado "
     "abajo a la derecha.",
     "Le clavier à l’écran reste masqué tant qu’un clavier est connecté. Pour l’afficher, touchez le bouton du "
     "clavier en bas à droite de l’écran.",
     "La tastiera su schermo resta nascosta mentre è collegata una tastiera. Per mostrarla, tocca il pulsante della "
     "tastiera in basso a destra."},
    {"leftArrow", "Left arrow", "Flecha izquierda", "Flèche gauche", "Freccia sinistra"},
    {"downArrow", "Down arrow", "Flecha abajo", "Flèche bas", "Freccia giù"},
    {"upArrow", "Up arrow", "Flecha arriba", "Flèche haut", "Freccia su"},
    {"rightArrow", "Right arrow", "Flecha derecha", "Flèche droite", "Freccia destra"},
    {"tmuxPrefix", "tmux prefix", "Prefijo de tmux", "Préfixe tmux", "Prefisso tmux"},
    {"tmuxNew", "New window", "Ventana nueva", "Nouvelle fenêtre", "Nuova finestra"},
    l10n::rowOf("tmuxSplitRight", l10n::shared::tmuxSplitRight),
    l10n::rowOf("tmuxSplitDown", l10n::shared::tmuxSplitDown),
    {"tmuxNextPane", "Next pane", "Panel siguiente", "Volet suivant", "Riquadro successivo"},
    {"tmuxNextWindow", "Next window", "Ventana siguiente", "Fenêtre suivante", "Finestra successiva"},
    l10n::rowOf("tmuxPrevWindow", l10n::shared::tmuxPrevWindow),
    {"tmuxZoom", "Zoom pane", "Ampliar panel", "Agrandir le volet", "Ingrandisci riquadro"},
    {"tmuxDetach", "Detach", "Desconectar", "Détacher", "Scollega"},
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    {"moreKeys", "More keys", "Más teclas", "Plus de touches", "Altri tasti"},
    l10n::rowOf("askForCommand", l10n::shared::askCommand),
    l10n::rowOf("askInYourWords", l10n::shared::inYourWords),
    {"paste", "Paste", "Pegar", "Coller", "Incolla"},
    {"run", "Run", "Ejecutar", "Exécuter", "Esegui"},
    {"noFolder", "No folder", "Sin carpeta", "Sans dossier", "Nessuna cartella"},
    {"commandsFooter",
     "A command runs as soon as you tap it. The paste button puts it on the line without running it. On production, "
     "a risky command asks first.",
     "Un comando se ejecuta en cuanto lo tocas. El botón de pegar lo pone en la línea sin ejecutarlo. En producción, "
     "un comando arriesgado pregunta antes.",
     "Une commande s’exécute dès que vous la touchez. Le bouton coller la met sur la ligne sans l’exécuter. En "
     "production, une commande risquée demande d’abord.",
     "Un comando viene eseguito appena lo tocchi. Il pulsante incolla lo mette sulla riga senza eseguirlo. In "
     "produzione, un comando rischioso chiede prima."},
    l10n::rowOf("noCommandsYet", l10n::shared::emptyText),
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    {"noResults", "No results", "Sin resultados", "Aucun résultat", "Nessun risultato"},
    {"previous", "Previous", "Anterior", "Précédent", "Precedente"},
    {"next", "Next", "Siguiente", "Suivant", "Successivo"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"composePlaceholder", "Type here, Return sends", "Escribe aquí, Intro envía", "Tapez ici, Entrée envoie",
     "Scrivi qui, Invio invia"},
    {"composeSecure", "Password: protected field", "Contraseña: campo protegido", "Mot de passe : champ protégé",
     "Password: campo protetto"},
};

const l10n::TextTable &pageTable()
{
    static const l10n::TextTable table(pageRows);
    return table;
}

} // namespace

QString PageTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return pageTable().text(_language, QString::fromLatin1(key), values);
}

} // namespace mobile::term
