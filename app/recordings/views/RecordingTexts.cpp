#include "app/recordings/views/RecordingTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace recordings {

QString recordingText(const QString &language, const char *key)
{
    static const l10n::TextRow rows[] = {
        {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
        l10n::rowOf("check", l10n::shared::check),
        {"settings", "Settings", "Ajustes", "Réglages", "Impostazioni"},
        {"settingsTitle", "Recording settings", "Ajustes de grabación", "Réglages d'enregistrement",
         "Impostazioni di registrazione"},
        {"empty", "No recordings yet", "Aún no hay grabaciones", "Aucun enregistrement",
         "Ancora nessuna registrazione"},
        {"emptyText",
         "Start one from the menu of a session, or turn on recording for every server in the settings here.",
         "Inicia una desde el menú de una sesión, o activa la grabación de todos los servidores en los ajustes de aquí.",
         "Lancez-en un depuis le menu d'une session, ou activez l'enregistrement de tous les serveurs dans les "
         "réglages ici.",
         "Avviane una dal menu di una sessione, oppure attiva la registrazione di tutti i server nelle impostazioni "
         "qui."},
        l10n::rowOf("export", l10n::shared::exportReport),
        {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
        {"now", "Recording now", "Grabando", "En cours", "In registrazione"},
        {"part", "Part ", "Parte ", "Partie ", "Parte "},
        {"hidden", " hidden", " ocultos", " masqués", " nascosti"},
        {"notHidden", "Credentials not hidden", "Credenciales sin ocultar", "Identifiants non masqués",
         "Credenziali non nascoste"},
        {"deleteTitle", "Delete this recording?", "¿Eliminar esta grabación?", "Supprimer cet enregistrement ?",
         "Eliminare questa registrazione?"},
        {"deleteText", "This cannot be undone.", "No se puede deshacer.", "C'est irréversible.",
         "Non si può annullare."},
        {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
        {"setAll", "Record every server", "Grabar todos los servidores", "Enregistrer tous les serveurs",
         "Registra tutti i server"},
        {"setAllNote", "Every new connection is recorded. You can also record a single session from its menu.",
         "Cada conexión nueva se graba. También puedes grabar una sola sesión desde su menú.",
         "Chaque nouvelle connexion est enregistrée. Vous pouvez aussi enregistrer une seule session depuis son menu.",
         "Ogni nuova connessione viene registrata. Puoi anche registrare una sola sessione dal suo menu."},
        {"setRedact", "Hide recognizable credentials", "Ocultar las credenciales reconocibles",
         "Masquer les identifiants reconnaissables", "Nascondi le credenziali riconoscibili"},
        {"setRedactNote", "Saved passwords and passphrases of that server, and common formats such as keys and tokens.",
         "Las contraseñas y frases de paso guardadas de ese servidor y formatos comunes como claves y tokens.",
         "Les mots de passe et phrases secrètes enregistrés de ce serveur, et les formats courants comme les clés et "
         "les jetons.",
         "Password e passphrase salvate di quel server e formati comuni come chiavi e token."},
        {"setTyped", "Also record typed lines", "Grabar también las líneas escritas",
         "Enregistrer aussi les lignes saisies", "Registra anche le righe digitate"},
        {"setTypedNote", "Lines typed after a password prompt, or not shown on screen, are left out.",
         "Las líneas escritas tras una petición de contraseña, o que no se ven en pantalla, se excluyen.",
         "Les lignes saisies après une demande de mot de passe, ou non affichées à l'écran, sont exclues.",
         "Le righe scritte dopo una richiesta di password, o non mostrate sullo schermo, restano fuori."},
        {"setLimit", "Storage limit", "Límite de espacio", "Limite d'espace", "Limite di spazio"},
        {"setLimitNote", "At this size recording stops with a warning. Nothing is deleted.",
         "Con este tamaño la grabación se detiene con un aviso. No se elimina nada.",
         "À cette taille, l'enregistrement s'arrête avec un avertissement. Rien n'est supprimé.",
         "A questa dimensione la registrazione si ferma con un avviso. Non si elimina nulla."},
        {"setOldest", "Delete oldest when full", "Eliminar las más antiguas al llenarse",
         "Supprimer les plus anciens si plein", "Elimina le più vecchie quando è pieno"},
        {"setOldestNote",
         "Makes room by deleting the oldest recordings, without asking. Leave it off if you keep recordings for an "
         "investigation.",
         "Hace sitio eliminando las grabaciones más antiguas, sin preguntar. Déjalo desactivado si las conservas para "
         "una investigación.",
         "Fait de la place en supprimant les enregistrements les plus anciens, sans demander. Laissez désactivé si "
         "vous les conservez pour une enquête.",
         "Fa spazio eliminando le registrazioni più vecchie, senza chiedere. Lascialo spento se conservi le "
         "registrazioni per un'indagine."},
        {"setByServer", "By server", "Por servidor", "Par serveur", "Per server"},
        {"setAsAbove", "As above", "Como arriba", "Comme ci-dessus", "Come sopra"},
        {"setAlways", "Always", "Siempre", "Toujours", "Sempre"},
        {"setNever", "Never", "Nunca", "Jamais", "Mai"},
        {"setPageNote",
         "Recordings stay on this device, encrypted. They are not synced, and stay readable after you sign out.",
         "Las grabaciones se quedan en este dispositivo, cifradas. No se sincronizan y siguen legibles después de "
         "cerrar sesión.",
         "Les enregistrements restent sur cet appareil, chiffrés. Ils ne sont pas synchronisés et restent lisibles "
         "après la déconnexion.",
         "Le registrazioni restano su questo dispositivo, cifrate. Non vengono sincronizzate e restano leggibili dopo "
         "l'uscita."},
        {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
        l10n::rowOf("addBookmark", l10n::shared::addBookmark),
        {"speed", "Speed", "Velocidad", "Vitesse", "Velocità"},
        l10n::rowOf("searchText", l10n::shared::searchText),
        l10n::rowOf("notFound", l10n::shared::noHits),
        l10n::rowOf("skipPausesTip", l10n::shared::skipPausesHint),
        {"bookmark", "Bookmark", "Marcador", "Signet", "Segnalibro"},
        l10n::rowOf("addComment", l10n::shared::addComment),
        l10n::rowOf("addCommentHere", l10n::shared::addComment),
        l10n::rowOf("editComment", l10n::shared::editComment),
        l10n::rowOf("commentAt", l10n::shared::commentAt),
        l10n::rowOf("commentHint", l10n::shared::commentHint),
        {"save", "Save", "Guardar", "Enregistrer", "Salva"},
        {"skipPauses", "Skip pauses", "Saltar pausas", "Sauter les pauses", "Salta le pause"},
        {"play", "Play", "Reproducir", "Lire", "Riproduci"},
        {"timeline", "Position in the recording", "Posición en la grabación", "Position dans l'enregistrement",
         "Posizione nella registrazione"},
        {"pause", "Pause", "Pausa", "Pause", "Pausa"},
        {"changed", "This recording changed after it was written. What can still be read is shown.",
         "Esta grabación cambió después de escribirse. Se muestra lo que aún se puede leer.",
         "Cet enregistrement a changé après son écriture. Ce qui reste lisible est affiché.",
         "Questa registrazione è cambiata dopo la scrittura. Si mostra ciò che si può ancora leggere."},
        l10n::rowOf("dropped", l10n::shared::dropped),
        {"hits", "Search hits", "Resultados", "Résultats", "Risultati"},
        {"commands", "Notes and commands", "Notas y comandos", "Notes et commandes", "Note e comandi"},
        {"commandsTitle", "Commands", "Comandos", "Commandes", "Comandi"},
        l10n::rowOf("noCommands", l10n::shared::noCommands),
        l10n::rowOf("commandsNote", l10n::shared::commandsNote),
        {"typed", "typed", "escrito", "saisie", "digitato"},
        {"deduced", "deduced", "deducido", "déduite", "dedotto"},
        {"notStarted", "Recording did not start", "La grabación no se inició", "L'enregistrement n'a pas démarré",
         "La registrazione non è partita"},
    };
    static const l10n::TextTable table(rows);
    return table.text(language, QString::fromLatin1(key));
}

} // namespace recordings
