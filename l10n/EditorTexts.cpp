#include "l10n/EditorTexts.h"

#include "l10n/Language.h"

namespace editor {

namespace {

constexpr l10n::TextRow rows[] = {
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"newFile", "New file", "Nuevo archivo", "Nouveau fichier", "Nuovo file"},
    {"create", "Create", "Crear", "Créer", "Crea"},
    {"nameEmpty", "Type a name.", "Escribe un nombre.", "Saisissez un nom.", "Scrivi un nome."},
    {"nameSlash", "A name cannot contain /.", "Un nombre no puede contener /.", "Un nom ne peut pas contenir /.",
     "Un nome non può contenere /."},
    {"nameDots", "This name is reserved.", "Este nombre está reservado.", "Ce nom est réservé.",
     "Questo nome è riservato."},
    {"nameExists", "{name} already exists here.", "{name} ya existe aquí.", "{name} existe déjà ici.",
     "{name} esiste già qui."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"history", "History", "Historial", "Historique", "Cronologia"},
    {"historyTitle", "Version history", "Historial de versiones", "Historique des versions",
     "Cronologia delle versioni"},
    {"historyEmpty", "No earlier versions", "No hay versiones anteriores", "Aucune version antérieure",
     "Nessuna versione precedente"},
    {"historyEmptyText", "Each save in Quorvane keeps the version it replaces, on this device.",
     "Cada guardado en Quorvane conserva la versión que reemplaza, en este dispositivo.",
     "Chaque enregistrement dans Quorvane conserve la version qu'il remplace, sur cet appareil.",
     "Ogni salvataggio in Quorvane conserva la versione che sostituisce, su questo dispositivo."},
    {"restore", "Restore", "Restaurar", "Restaurer", "Ripristina"},
    {"changesTitle", "Changes", "Cambios", "Modifications", "Modifiche"},
    {"noDifferences", "Same as the current text", "Igual que el texto actual", "Identique au texte actuel",
     "Uguale al testo attuale"},
    {"diffCounts", "{added} added, {removed} removed", "{added} añadidas, {removed} eliminadas",
     "{added} ajoutées, {removed} supprimées", "{added} aggiunte, {removed} rimosse"},
    {"sizeLine", "{size} · {server}", "{size} · {server}", "{size} · {server}", "{size} · {server}"},
};

// Texts beside the table: the one of a build without the editor, and the diff's note.
constexpr l10n::TextRow missingRows[] = {
    {"unavailable", "The editor is not available in this version.", "El editor no está disponible en esta versión.",
     "L'éditeur n'est pas disponible dans cette version.", "L'editor non è disponibile in questa versione."},
    {"notAligned",
     "The texts differ too much to be aligned: every earlier line shows as removed, then every current one as added.",
     "Los textos difieren demasiado para alinearlos: cada línea anterior aparece como eliminada y después cada línea actual como añadida.",
     "Les textes diffèrent trop pour être alignés : chaque ligne antérieure apparaît comme supprimée, puis chaque ligne actuelle comme ajoutée.",
     "I testi differiscono troppo per essere allineati: ogni riga precedente appare come rimossa, poi ogni riga attuale come aggiunta."},
};

} // namespace

ET::ET(const QString &code) : _language(l10n::TextTable::languageOfTag(code)) { }

ET ET::of(const QLocale &locale) { return ET(l10n::languageOfLocale(locale)); }

const l10n::TextTable &ET::table()
{
    static const l10n::TextTable texts{rows};
    return texts;
}

QString ET::t(const QString &key, l10n::TextTable::Pairs values) const { return table().text(_language, key, values); }

static const l10n::TextTable &extraTexts()
{
    static const l10n::TextTable texts{missingRows};
    return texts;
}

QString editorUnavailableText(const QString &language)
{
    return extraTexts().text(l10n::TextTable::languageOfTag(language), QStringLiteral("unavailable"));
}

QString diffNotAlignedText(const QString &language)
{
    return extraTexts().text(l10n::TextTable::languageOfTag(language), QStringLiteral("notAligned"));
}

} // namespace editor
