#include "mobile/terminal/TerminalPageTexts.h"

namespace mobile::term {

namespace {

const l10n::TextRow pageRows[] = {
    {"reconnectedNew", "Reconnected in a new shell. Programs from the old one may have ended.",
     "Reconectado en un shell nuevo. Puede que los programas del anterior hayan terminado.",
     "Reconnecté dans un nouveau shell. Les programmes de l’ancien ont pu s’arrêter.",
     "Riconnesso in una nuova shell. I programmi di quella vecchia potrebbero essere terminati."},
    {"noServersYet", "No servers yet", "Aún no hay servidores", "Pas encore de serveurs", "Ancora nessun server"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"sidePanel", "Side panel", "Panel lateral", "Panneau latéral", "Pannello laterale"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"recording", "Recording", "Grabando", "Enregistrement", "Registrazione"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"recordingIdle", "Recording stopped for inactivity.", "La grabación se detuvo por inactividad.",
     "L’enregistrement s’est arrêté faute d’activité.", "La registrazione si è fermata per inattività."},
    {"recordingFull", "Recording stopped: the storage limit was reached. Nothing was deleted.",
     "La grabación se detuvo: se alcanzó el límite de almacenamiento. No se borró nada.",
     "L’enregistrement s’est arrêté : la limite de stockage est atteinte. Rien n’a été supprimé.",
     "La registrazione si è fermata: è stato raggiunto il limite di spazio. Non è stato eliminato nulla."},
    {"recordingFailed", "Recording stopped: the file could not be written.",
     "La grabación se detuvo: no se pudo escribir el archivo.",
     "L’enregistrement s’est arrêté : le fichier n’a pas pu être écrit.",
     "La registrazione si è fermata: non è stato possibile scrivere il file."},
    {"moshSilent", "No contact with the server for {n} s. Mosh keeps trying.",
     "Sin contacto con el servidor desde hace {n} s. Mosh sigue intentándolo.",
     "Aucun contact avec le serveur depuis {n} s. Mosh continue d’essayer.",
     "Nessun contatto con il server da {n} s. Mosh continua a provare."},
    {"signInNeeded", "Sign-in needed", "Hay que iniciar sesión", "Connexion requise", "Accesso necessario"},
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"freeText", "Free text", "Texto libre", "Texte libre", "Testo libero"},
    {"hideKeyboard", "Hide keyboard", "Ocultar teclado", "Masquer le clavier", "Nascondi tastiera"},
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
    {"tmuxSplitRight", "Split side by side", "Dividir en paralelo", "Partager côte à côte", "Dividi affiancato"},
    {"tmuxSplitDown", "Split top and bottom", "Dividir arriba y abajo", "Partager en haut et en bas",
     "Dividi sopra e sotto"},
    {"tmuxNextPane", "Next pane", "Panel siguiente", "Volet suivant", "Riquadro successivo"},
    {"tmuxNextWindow", "Next window", "Ventana siguiente", "Fenêtre suivante", "Finestra successiva"},
    {"tmuxPrevWindow", "Previous window", "Ventana anterior", "Fenêtre précédente", "Finestra precedente"},
    {"tmuxZoom", "Zoom pane", "Ampliar panel", "Agrandir le volet", "Ingrandisci riquadro"},
    {"tmuxDetach", "Detach", "Desconectar", "Détacher", "Scollega"},
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    {"moreKeys", "More keys", "Más teclas", "Plus de touches", "Altri tasti"},
    {"askForCommand", "Ask for a command", "Pedir un comando", "Demander une commande", "Chiedi un comando"},
    {"askInYourWords", "In your words, on this device", "Con tus palabras, en este dispositivo",
     "Avec vos mots, sur cet appareil", "Con parole tue, su questo dispositivo"},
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
    {"noCommandsYet", "Save a command you use often, then run it from the key bar in any session.",
     "Guarda un comando que uses a menudo y ejecútalo desde la barra de teclas en cualquier sesión.",
     "Enregistrez une commande que vous utilisez souvent, puis lancez-la depuis la barre de touches dans n’importe "
     "quelle session.",
     "Salva un comando che usi spesso, poi eseguilo dalla barra dei tasti in qualsiasi sessione."},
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
