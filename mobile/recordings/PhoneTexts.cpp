#include "mobile/recordings/PhoneTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace mobile::recordings {

QString phoneText(const QString &language, const char *key)
{
    static const l10n::TextRow rows[] = {
        l10n::rowOf("searchText", l10n::shared::searchText),
        l10n::rowOf("exportReport", l10n::shared::exportReport),
        l10n::rowOf("dropped", l10n::shared::dropped),
        l10n::rowOf("noteButton", l10n::shared::noteButton),
        {"speed", "Speed", "Velocidad", "Vitesse", "Velocità"},
        l10n::rowOf("commentAt", l10n::shared::commentAt),
        l10n::rowOf("addBookmark", l10n::shared::addBookmark),
        l10n::rowOf("addComment", l10n::shared::addComment),
        l10n::rowOf("commentHint", l10n::shared::commentHint),
        {"save", "Save", "Guardar", "Enregistrer", "Salva"},
        {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
        {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
        l10n::rowOf("noHits", l10n::shared::noHits),
        {"notes", "Notes", "Notas", "Notes", "Note"},
        l10n::rowOf("notesNone", l10n::shared::notesNone),
        {"notesSaved", "Saved on this device with the recording. Swipe to delete.",
         "Guardados en este dispositivo con la grabación. Desliza para eliminar.",
         "Enregistrés sur cet appareil avec l'enregistrement. Balayez pour supprimer.",
         "Salvati su questo dispositivo con la registrazione. Scorri per eliminare."},
        {"bookmark", "Bookmark", "Marcador", "Signet", "Segnalibro"},
        l10n::rowOf("noCommands", l10n::shared::noCommands),
        l10n::rowOf("commandsNote", l10n::shared::commandsNote),
        {"typed", "typed", "escrito", "saisie", "digitato"},
        {"deduced", "deduced", "deducido", "déduite", "dedotto"},
        {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
        l10n::rowOf("exportTitle", l10n::shared::title),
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
