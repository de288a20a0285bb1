#include "app/files/actions/FileListTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace files {

namespace {

constexpr l10n::TextRow rows[] = {
    // Menu lines.
    {"newFolder", "New folder", "Nueva carpeta", "Nouveau dossier", "Nuova cartella"},
    {"upload", "Upload…", "Subir…", "Envoyer…", "Carica…"},
    {"paste", "Paste", "Pegar", "Coller", "Incolla"},
    {"copyPath", "Copy path", "Copiar ruta", "Copier le chemin", "Copia percorso"},
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"rename", "Rename", "Cambiar nombre", "Renommer", "Rinomina"},
    {"download", "Download", "Descargar", "Télécharger", "Scarica"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    l10n::rowOf("editPermissions", l10n::shared::editPermissions),
    l10n::rowOf("permissionsFor", l10n::shared::permissionsFor),
    {"more", "More", "Más", "Plus", "Altro"},
    // Dialogs and messages.
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"continue", "Continue", "Continuar", "Continuer", "Continua"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    l10n::rowOf("permissionsChanged", l10n::shared::permissionsChanged),
    l10n::rowOf("failed", l10n::shared::transferFailed),
    {"intoItself", "{name} cannot go inside itself.", "{name} no puede ir dentro de sí misma.",
     "{name} ne peut pas aller dans lui-même.", "{name} non può andare dentro sé stessa."},
    // The SFTP pane.
    l10n::rowOf("thisComputer", l10n::shared::thisComputer),
    l10n::rowOf("chooseServer", l10n::shared::chooseServer),
    l10n::rowOf("showHidden", l10n::shared::showHidden),
    l10n::rowOf("hideHidden", l10n::shared::hideHidden),
    {"refreshKeys", "Refresh (Ctrl+R)", "Actualizar (Ctrl+R)", "Actualiser (Ctrl+R)", "Aggiorna (Ctrl+R)"},
    {"copyToRight", "Copy to right", "Copiar a la derecha", "Copier à droite", "Copia a destra"},
    {"copyToLeft", "Copy to left", "Copiar a la izquierda", "Copier à gauche", "Copia a sinistra"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"filter", "Filter", "Filtrar", "Filtrer", "Filtra"},
    {"date", "Date", "Fecha", "Date", "Data"},
    {"size", "Size", "Tamaño", "Taille", "Dimensione"},
    l10n::rowOf("noServer", l10n::shared::noServer),
    {"noServerText", "Choose a server above to browse and copy its files.",
     "Elige un servidor arriba para ver y copiar sus archivos.",
     "Choisissez un serveur ci-dessus pour parcourir et copier ses fichiers.",
     "Scegli un server qui sopra per sfogliarne e copiarne i file."},
    l10n::rowOf("emptyFolder", l10n::shared::emptyFolder),
    l10n::rowOf("emptyFolderText", l10n::shared::emptyFolderText),
    l10n::rowOf("noMatch", l10n::shared::nothingMatches),
    l10n::rowOf("noMatchText", l10n::shared::noMatchText),
    {"items.one", "{n} item", "{n} elemento", "{n} élément", "{n} elemento"},
    {"items.other", "{n} items", "{n} elementos", "{n} éléments", "{n} elementi"},
    {"selected", "{n} selected", "{n} seleccionados", "{n} sélectionnés", "{n} selezionati"},
    {"selectAll", "Select all", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto"},
    {"dropHere", "Drop to upload to this folder", "Suelta para subir a esta carpeta",
     "Déposez pour envoyer dans ce dossier", "Rilascia per caricare in questa cartella"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts{rows};
    return texts;
}

} // namespace

FileListTexts::FileListTexts(const QString &code) : _language(l10n::TextTable::languageOfTag(code)) { }

QString FileListTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

QString FileListTexts::itemCount(qint64 n) const
{
    static constexpr l10n::PluralForms forms[] = {{false, true}, {false, true}, {false, true}, {false, true}};
    return l10n::pluralText(table(), _language, "items", forms, n, {});
}

} // namespace files
