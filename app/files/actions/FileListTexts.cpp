#include "app/files/actions/FileListTexts.h"

#include "l10n/Plural.h"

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
    {"editPermissions", "Edit permissions", "Editar permisos", "Modifier les permissions", "Modifica permessi"},
    {"permissionsFor", "Permissions for {n} items", "Permisos de {n} elementos", "Permissions de {n} éléments",
     "Permessi di {n} elementi"},
    {"more", "More", "Más", "Plus", "Altro"},
    // Dialogs and messages.
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"continue", "Continue", "Continuar", "Continuer", "Continua"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"permissionsChanged", "Permissions changed on {n} items.", "Permisos cambiados en {n} elementos.",
     "Permissions modifiées sur {n} éléments.", "Permessi modificati su {n} elementi."},
    {"failed", "Failed: {error}", "Error: {error}", "Échec : {error}", "Non riuscito: {error}"},
    {"intoItself", "{name} cannot go inside itself.", "{name} no puede ir dentro de sí misma.",
     "{name} ne peut pas aller dans lui-même.", "{name} non può andare dentro sé stessa."},
    // The SFTP pane.
    {"thisComputer", "This computer", "Este equipo", "Cet ordinateur", "Questo computer"},
    {"chooseServer", "Choose a server", "Elegir un servidor", "Choisir un serveur", "Scegli un server"},
    {"showHidden", "Show hidden files", "Mostrar archivos ocultos", "Afficher les fichiers cachés",
     "Mostra file nascosti"},
    {"hideHidden", "Hide hidden files", "Ocultar archivos ocultos", "Masquer les fichiers cachés",
     "Nascondi file nascosti"},
    {"refreshKeys", "Refresh (Ctrl+R)", "Actualizar (Ctrl+R)", "Actualiser (Ctrl+R)", "Aggiorna (Ctrl+R)"},
    {"copyToRight", "Copy to right", "Copiar a la derecha", "Copier à droite", "Copia a destra"},
    {"copyToLeft", "Copy to left", "Copiar a la izquierda", "Copier à gauche", "Copia a sinistra"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"filter", "Filter", "Filtrar", "Filtrer", "Filtra"},
    {"date", "Date", "Fecha", "Date", "Data"},
    {"size", "Size", "Tamaño", "Taille", "Dimensione"},
    {"noServer", "No server selected", "Ningún servidor elegido", "Aucun serveur choisi", "Nessun server scelto"},
    {"noServerText", "Choose a server above to browse and copy its files.",
     "Elige un servidor arriba para ver y copiar sus archivos.",
     "Choisissez un serveur ci-dessus pour parcourir et copier ses fichiers.",
     "Scegli un server qui sopra per sfogliarne e copiarne i file."},
    {"emptyFolder", "This folder is empty", "Esta carpeta está vacía", "Ce dossier est vide",
     "Questa cartella è vuota"},
    {"emptyFolderText", "Hidden files are not shown. You can turn them on in the menu.",
     "Los archivos ocultos no se muestran. Puedes activarlos en el menú.",
     "Les fichiers cachés ne sont pas affichés. Vous pouvez les afficher depuis le menu.",
     "I file nascosti non sono mostrati. Puoi attivarli dal menu."},
    {"noMatch", "Nothing matches.", "No hay coincidencias.", "Aucun résultat.", "Nessuna corrispondenza."},
    {"noMatchText", "No files match this search.", "Ningún archivo coincide con esta búsqueda.",
     "Aucun fichier ne correspond à cette recherche.", "Nessun file corrisponde a questa ricerca."},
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
