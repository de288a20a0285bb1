#include "mobile/recordings/PhoneTexts.h"

#include "l10n/TextTable.h"

namespace mobile::recordings {

QString phoneText(const QString &language, const char *key)
{
    static const l10n::TextRow rows[] = {
        {"searchText", "Search the text", "Buscar en el texto", "Rechercher dans le texte", "Cerca nel testo"},
        {"exportReport", "Export report", "Exportar informe", "Exporter un rapport", "Esporta report"},
        {"dropped", "Some output was not kept because the disk could not keep up.",
         "Parte de la salida no se guardó porque el disco no daba abasto.",
         "Une partie de la sortie n'a pas été gardée car le disque ne suivait pas.",
         "Parte dell'output non è stata conservata perché il disco non teneva il passo."},
        {"noteButton", "Bookmark or comment", "Marcador o comentario", "Signet ou commentaire",
         "Segnalibro o commento"},
        {"speed", "Speed", "Velocidad", "Vitesse", "Velocità"},
        {"commentAt", "Comment at {time}", "Comentario en {time}", "Commentaire à {time}", "Commento a {time}"},
        {"addBookmark", "Add bookmark", "Añadir marcador", "Ajouter un signet", "Aggiungi segnalibro"},
        {"addComment", "Add comment…", "Añadir comentario…", "Ajouter un commentaire…", "Aggiungi commento…"},
        {"commentHint", "What happens here", "Qué pasa aquí", "Ce qui se passe ici", "Cosa succede qui"},
        {"save", "Save", "Guardar", "Enregistrer", "Salva"},
        {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
        {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
        {"noHits", "Not found in this recording", "No se encuentra en esta grabación",
         "Introuvable dans cet enregistrement", "Non trovato in questa registrazione"},
        {"notes", "Notes", "Notas", "Notes", "Note"},
        {"notesNone", "No bookmarks or comments yet. Add one at any moment with the buttons beside the timeline.",
         "Aún no hay marcadores ni comentarios. Añade uno en cualquier momento con los botones junto a la línea de "
         "tiempo.",
         "Aucun signet ni commentaire pour l'instant. Ajoutez-en un à tout moment avec les boutons près de la "
         "frise.",
         "Ancora nessun segnalibro o commento. Aggiungine uno in qualsiasi momento con i pulsanti accanto alla "
         "timeline."},
        {"notesSaved", "Saved on this device with the recording. Swipe to delete.",
         "Guardados en este dispositivo con la grabación. Desliza para eliminar.",
         "Enregistrés sur cet appareil avec l'enregistrement. Balayez pour supprimer.",
         "Salvati su questo dispositivo con la registrazione. Scorri per eliminare."},
        {"bookmark", "Bookmark", "Marcador", "Signet", "Segnalibro"},
        {"noCommands", "No commands recognized", "Ningún comando reconocido", "Aucune commande reconnue",
         "Nessun comando riconosciuto"},
        {"commandsNote", "Recognized from the text on screen. Some may be missing.",
         "Reconocidos a partir del texto en pantalla. Puede faltar alguno.",
         "Reconnues à partir du texte à l'écran. Certaines peuvent manquer.",
         "Riconosciuti dal testo sullo schermo. Alcuni potrebbero mancare."},
        {"typed", "typed", "escrito", "saisie", "digitato"},
        {"deduced", "deduced", "deducido", "déduite", "dedotto"},
        {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
        {"exportTitle", "Export recording", "Exportar grabación", "Exporter l'enregistrement", "Esporta registrazione"},
        {"exportGo", "Export", "Exportar", "Exporter", "Esporta"},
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
    };
    static const l10n::TextTable table(rows);
    return table.text(language, QString::fromLatin1(key));
}

QString phoneText(const QString &language, const char *key, const QString &time)
{
    QString text = phoneText(language, key);
    text.replace(QStringLiteral("{time}"), time);
    return text;
}

} // namespace mobile::recordings
