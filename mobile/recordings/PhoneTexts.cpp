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
         "Una parte dell'output non è stata conservata perché il disco non teneva il passo."},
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
