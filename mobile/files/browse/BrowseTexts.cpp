#include "mobile/files/browse/BrowseTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

#include <QHash>

#include <span>

namespace mobile::files {

namespace {

// clang-format off
constexpr l10n::TextRow kRows[] = {
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"waitTransfer", "Wait for the current transfer to finish.", "Espera a que termine la transferencia actual.", "Attendez la fin du transfert en cours.", "Attendi che finisca il trasferimento in corso."},
    l10n::rowOf("fileExists", l10n::shared::fileExists),
    {"replace", "Replace", "Reemplazar", "Remplacer", "Sostituisci"},
    {"keepBoth", "Keep both", "Conservar ambos", "Garder les deux", "Mantieni entrambi"},
    {"skip", "Skip", "Omitir", "Ignorer", "Salta"},
    l10n::rowOf("couldNotFinish", l10n::shared::couldNotFinish),
    {"openSessions", "Open sessions", "Sesiones abiertas", "Sessions ouvertes", "Sessioni aperte"},
    l10n::rowOf("chooseServer", l10n::shared::chooseServer),
    {"newGroup", "New group", "Nuevo grupo", "Nouveau groupe", "Nuovo gruppo"},
    l10n::rowOf("noServerTitle", l10n::shared::noServer),
    l10n::rowOf("noServerText", l10n::shared::noServerText),
    {"connectToSee", "Connect to see the files.", "Conéctate para ver los archivos.", "Connectez-vous pour voir les fichiers.", "Connettiti per vedere i file."},
    {"searchFolder", "Search this folder", "Buscar en esta carpeta", "Rechercher dans ce dossier", "Cerca in questa cartella"},
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    l10n::rowOf("nothingMatches", l10n::shared::nothingMatches),
    l10n::rowOf("noFilesMatch", l10n::shared::noMatchText),
    l10n::rowOf("emptyFolder", l10n::shared::emptyFolder),
    l10n::rowOf("emptyFolderText", l10n::shared::emptyFolderText),
    {"newFolder", "New folder", "Nueva carpeta", "Nouveau dossier", "Nuova cartella"},
    {"items.one", "{n} item", "{n} elemento", "{n} élément", "{n} elemento"},
    {"items.other", "{n} items", "{n} elementos", "{n} éléments", "{n} elementi"},
    {"selected.one", "{n} selected", "{n} seleccionado", "{n} sélectionné", "{n} selezionato"},
    {"selected.other", "{n} selected", "{n} seleccionados", "{n} sélectionnés", "{n} selezionati"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"upload", "Upload", "Subir", "Envoyer", "Carica"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"sortName", "Name", "Nombre", "Nom", "Nome"},
    {"sortDate", "Date", "Fecha", "Date", "Data"},
    {"sortSize", "Size", "Tamaño", "Taille", "Dimensione"},
    {"sortBy", "Sort by", "Ordenar por", "Trier par", "Ordina per"},
    {"ascending", "Ascending", "Ascendente", "Croissant", "Crescente"},
    {"descending", "Descending", "Descendente", "Décroissant", "Decrescente"},
    {"rename", "Rename", "Renombrar", "Renommer", "Rinomina"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"preview", "Preview", "Vista previa", "Aperçu", "Anteprima"},
    {"download", "Download", "Descargar", "Télécharger", "Scarica"},
    {"openIn", "Open in", "Abrir en", "Ouvrir dans", "Apri in"},
    {"copyPath", "Copy path", "Copiar ruta", "Copier le chemin", "Copia percorso"},
    l10n::rowOf("editPermissions", l10n::shared::editPermissions),
    {"select", "Select", "Seleccionar", "Sélectionner", "Seleziona"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"deleteAsk", "Are you sure you want to delete {name}?", "¿Seguro que quieres eliminar {name}?", "Voulez-vous vraiment supprimer {name} ?", "Vuoi davvero eliminare {name}?"},
    l10n::rowOf("failed", l10n::shared::transferFailed),
    {"terminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"notAvailable", "This is not available in this version.", "Esto no está disponible en esta versión.", "Ceci n’est pas disponible dans cette version.", "Questa funzione non è disponibile in questa versione."},
    {"intoItself", "A folder cannot go inside itself.", "Una carpeta no puede ir dentro de sí misma.", "Un dossier ne peut pas aller dans lui-même.", "Una cartella non può andare dentro sé stessa."},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts{std::span<const l10n::TextRow>(kRows)};
    return texts;
}

} // namespace

BrowseTexts::BrowseTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString BrowseTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString BrowseTexts::count(const char *key, qint64 n) const
{
    const bool one = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One;
    const QString name = QString::fromLatin1(key) + (one ? QStringLiteral(".one") : QStringLiteral(".other"));
    return table().text(_language, name, {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace mobile::files
