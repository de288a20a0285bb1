#include "app/recordings/page/RecordingTexts.h"

#include "l10n/TextTable.h"

namespace recordings {

QString recordingText(const QString &language, const char *key)
{
    static const l10n::TextRow rows[] = {
        {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
        {"check", "Check an exported report", "Comprobar un informe exportado", "Vérifier un rapport exporté",
         "Verifica un rapporto esportato"},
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
        {"export", "Export report", "Exportar informe", "Exporter un rapport", "Esporta report"},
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
        {"always", "Record every server", "Grabar todos los servidores", "Enregistrer tous les serveurs",
         "Registra tutti i server"},
        {"alwaysDetail", "Servers with a choice of their own keep it.",
         "Los servidores con su propia elección la conservan.", "Les serveurs qui ont leur propre choix le gardent.",
         "I server con una scelta propria la mantengono."},
        {"redact", "Hide credentials", "Ocultar credenciales", "Masquer les identifiants", "Nascondi le credenziali"},
        {"redactDetail", "Passwords, keys and tokens are hidden before anything is stored.",
         "Las contraseñas, claves y tokens se ocultan antes de guardar nada.",
         "Les mots de passe, clés et jetons sont masqués avant tout enregistrement.",
         "Password, chiavi e token vengono nascosti prima di salvare."},
        {"typed", "Record typed lines", "Grabar las líneas escritas", "Enregistrer les lignes saisies",
         "Registra le righe digitate"},
        {"typedDetail", "Never while a password is asked.", "Nunca mientras se pide una contraseña.",
         "Jamais pendant la saisie d'un mot de passe.", "Mai mentre viene chiesta una password."},
        {"deleteOldest", "Delete the oldest at the limit", "Eliminar las más antiguas al llegar al límite",
         "Supprimer les plus anciens à la limite", "Elimina le più vecchie al limite"},
        {"deleteOldestDetail", "Otherwise new recordings stop when the space is used.",
         "Si no, las grabaciones nuevas se detienen cuando se agota el espacio.",
         "Sinon, les nouveaux enregistrements s'arrêtent quand l'espace est plein.",
         "Altrimenti le nuove registrazioni si fermano quando lo spazio è esaurito."},
        {"limit", "Storage limit", "Límite de espacio", "Limite d'espace", "Limite di spazio"},
        {"used", "Used", "En uso", "Utilisé", "In uso"},
        {"back", "Back to recordings", "Volver a las grabaciones", "Retour aux enregistrements",
         "Torna alle registrazioni"},
        {"bookmark", "Bookmark", "Marcador", "Signet", "Segnalibro"},
        {"search", "Search the recording", "Buscar en la grabación", "Rechercher dans l'enregistrement",
         "Cerca nella registrazione"},
        {"skipPauses", "Skip pauses", "Saltar pausas", "Sauter les pauses", "Salta le pause"},
        {"play", "Play", "Reproducir", "Lire", "Riproduci"},
        {"pause", "Pause", "Pausa", "Pause", "Pausa"},
        {"changed", "This recording changed after it was written. What can still be read is shown.",
         "Esta grabación cambió después de escribirse. Se muestra lo que aún se puede leer.",
         "Cet enregistrement a changé après son écriture. Ce qui peut encore être lu est affiché.",
         "Questa registrazione è cambiata dopo essere stata scritta. Viene mostrato ciò che si può ancora leggere."},
        {"dropped", "Some output was not kept while recording.",
         "Parte de la salida no se guardó durante la grabación.",
         "Une partie de la sortie n'a pas été conservée pendant l'enregistrement.",
         "Parte dell'output non è stata conservata durante la registrazione."},
        {"hits", "Search hits", "Resultados", "Résultats", "Risultati"},
        {"commands", "Notes and commands", "Notas y comandos", "Notes et commandes", "Note e comandi"},
        {"notStarted", "Recording did not start", "La grabación no se inició", "L'enregistrement n'a pas démarré",
         "La registrazione non è partita"},
    };
    static const l10n::TextTable table(rows);
    return table.text(language, QString::fromLatin1(key));
}

} // namespace recordings
