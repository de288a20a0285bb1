#include "l10n/EditorTexts.h"

#include "l10n/Language.h"
#include "l10n/gen/Shared.h"

namespace editor {

namespace {

// The 81 keys of the editor, in the order of its screens.
constexpr l10n::TextRow rows[] = {
    {"newFile", "New file", "Nuevo archivo", "Nouveau fichier", "Nuovo file"},
    {"create", "Create", "Crear", "Créer", "Crea"},
    {"nameEmpty", "Type a name.", "Escribe un nombre.", "Saisissez un nom.", "Scrivi un nome."},
    {"nameSlash", "A name cannot contain /.", "Un nombre no puede contener /.", "Un nom ne peut pas contenir /.",
     "Un nome non può contenere /."},
    {"nameDots", "This name is reserved.", "Este nombre está reservado.", "Ce nom est réservé.",
     "Questo nome è riservato."},
    {"nameExists", "{name} already exists here.", "{name} ya existe aquí.", "{name} existe déjà ici.",
     "{name} esiste già qui."},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"editInTerminal", "Edit in terminal ({editor})", "Editar en el terminal ({editor})",
     "Modifier dans le terminal ({editor})", "Modifica nel terminale ({editor})"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"saved", "Saved", "Guardado", "Enregistré", "Salvato"},
    {"unsaved", "Edited", "Modificado", "Modifié", "Modificato"},
    {"find", "Find", "Buscar", "Rechercher", "Trova"},
    {"findHint", "Find", "Buscar", "Rechercher", "Trova"},
    {"replaceHint", "Replace with", "Reemplazar por", "Remplacer par", "Sostituisci con"},
    {"replace", "Replace", "Reemplazar", "Remplacer", "Sostituisci"},
    {"replaceAll", "All", "Todo", "Tout", "Tutto"},
    {"matchCount", "{i} of {n}", "{i} de {n}", "{i} sur {n}", "{i} di {n}"},
    {"noMatches", "No matches", "Sin coincidencias", "Aucun résultat", "Nessuna corrispondenza"},
    {"previous", "Previous", "Anterior", "Précédent", "Precedente"},
    {"next", "Next", "Siguiente", "Suivant", "Successivo"},
    {"goToLine", "Go to line", "Ir a la línea", "Aller à la ligne", "Vai alla riga"},
    {"lineHint", "Line number", "Número de línea", "Numéro de ligne", "Numero di riga"},
    {"go", "Go", "Ir", "Aller", "Vai"},
    {"lineCol", "Ln {line}, Col {col}", "Lín {line}, Col {col}", "Ligne {line}, Col {col}", "Riga {line}, Col {col}"},
    {"undo", "Undo", "Deshacer", "Annuler la modification", "Annulla modifica"},
    {"redo", "Redo", "Rehacer", "Rétablir", "Ripeti"},
    {"history", "History", "Historial", "Historique", "Cronologia"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"more", "More", "Más", "Plus", "Altro"},
    l10n::rowOf("hideKeyboard", l10n::shared::hideKeyboard),
    {"plainLarge", "Large file: colours off", "Archivo grande: sin colores",
     "Fichier volumineux : couleurs désactivées", "File grande: colori disattivati"},
    l10n::rowOf("closeTitle", l10n::shared::unsavedTitle),
    {"closeText", "Your changes are lost if you close without saving.",
     "Si cierras sin guardar, se perderán los cambios.",
     "Vos modifications seront perdues si vous fermez sans enregistrer.",
     "Se chiudi senza salvare, le modifiche andranno perse."},
    {"discard", "Don't save", "No guardar", "Ne pas enregistrer", "Non salvare"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"binaryTitle", "Not a text file", "No es un archivo de texto", "Ce n'est pas un fichier texte",
     "Non è un file di testo"},
    {"binaryText",
     "{name} looks like a binary file, so the editor does not open it. Download it, or open it in the terminal.",
     "{name} parece un archivo binario, así que el editor no lo abre. Descárgalo o ábrelo en el terminal.",
     "{name} semble être un fichier binaire : l'éditeur ne l'ouvre donc pas. Téléchargez-le ou ouvrez-le dans le terminal.",
     "{name} sembra un file binario, quindi l'editor non lo apre. Scaricalo o aprilo nel terminale."},
    {"tooLargeTitle", "File too large", "Archivo demasiado grande", "Fichier trop volumineux", "File troppo grande"},
    {"tooLargeText", "{name} is {size}. The editor opens files up to 5 MB; open larger ones in the terminal.",
     "{name} ocupa {size}. El editor abre archivos de hasta 5 MB; abre los más grandes en el terminal.",
     "{name} fait {size}. L'éditeur ouvre les fichiers jusqu'à 5 Mo ; ouvrez les plus gros dans le terminal.",
     "{name} è di {size}. L'editor apre file fino a 5 MB; apri quelli più grandi nel terminale."},
    {"notAFileText", "{name} is not a regular file.", "{name} no es un archivo normal.",
     "{name} n'est pas un fichier ordinaire.", "{name} non è un file normale."},
    {"openFailed", "{name} could not be opened: {error}", "No se pudo abrir {name}: {error}",
     "Impossible d'ouvrir {name} : {error}", "Impossibile aprire {name}: {error}"},
    {"download", "Download", "Descargar", "Télécharger", "Scarica"},
    {"conflictTitle", "{name} changed on the server", "{name} cambió en el servidor", "{name} a changé sur le serveur",
     "{name} è cambiato sul server"},
    {"conflictText",
     "The file was changed after you opened it. Overwrite replaces that change with your text. Reload shows the server's text and drops your edits.",
     "El archivo cambió después de que lo abrieras. Sobrescribir reemplaza ese cambio por tu texto. Recargar muestra el texto del servidor y descarta tus cambios.",
     "Le fichier a été modifié après son ouverture. Écraser remplace cette modification par votre texte. Recharger affiche le texte du serveur et abandonne vos modifications.",
     "Il file è stato modificato dopo che l'hai aperto. Sovrascrivi sostituisce quella modifica con il tuo testo. Ricarica mostra il testo del server e scarta le tue modifiche."},
    {"conflictGoneText",
     "The file was deleted or moved on the server after you opened it. Overwrite saves your text there again.",
     "El archivo se eliminó o se movió en el servidor después de que lo abrieras. Sobrescribir vuelve a guardar tu texto allí.",
     "Le fichier a été supprimé ou déplacé sur le serveur après son ouverture. Écraser y enregistre de nouveau votre texte.",
     "Il file è stato eliminato o spostato sul server dopo che l'hai aperto. Sovrascrivi salva di nuovo lì il tuo testo."},
    {"overwrite", "Overwrite", "Sobrescribir", "Écraser", "Sovrascrivi"},
    {"reload", "Reload", "Recargar", "Recharger", "Ricarica"},
    {"compare", "Compare", "Comparar", "Comparer", "Confronta"},
    {"compareTitle", "Server compared with your text", "El servidor comparado con tu texto",
     "Le serveur comparé à votre texte", "Il server confrontato con il tuo testo"},
    {"compareOld", "On the server", "En el servidor", "Sur le serveur", "Sul server"},
    {"compareNew", "Your text", "Tu texto", "Votre texte", "Il tuo testo"},
    {"ownerTitle", "The owner would change", "El propietario cambiaría", "Le propriétaire changerait",
     "Il proprietario cambierebbe"},
    {"ownerText",
     "{name} belongs to {owner}. Make It Mine saves it safely, but you become the owner. Write in Place keeps the owner, but a dropped connection during the save can leave the file incomplete. The previous version stays in History.",
     "{name} pertenece a {owner}. Hacerlo mío lo guarda de forma segura, pero pasas a ser el propietario. Escribir en el sitio conserva el propietario, pero si la conexión se corta durante el guardado, el archivo puede quedar incompleto. La versión anterior queda en el Historial.",
     "{name} appartient à {owner}. En devenir propriétaire l'enregistre en toute sécurité, mais vous en devenez le propriétaire. Écrire sur place garde le propriétaire, mais une connexion coupée pendant l'enregistrement peut laisser le fichier incomplet. La version précédente reste dans l'Historique.",
     "{name} appartiene a {owner}. Rendilo mio lo salva in modo sicuro, ma ne diventi il proprietario. Scrivi sul posto mantiene il proprietario, ma una connessione interrotta durante il salvataggio può lasciare il file incompleto. La versione precedente resta nella Cronologia."},
    {"writeInPlace", "Write in place", "Escribir en el sitio", "Écrire sur place", "Scrivi sul posto"},
    {"saveAsMine", "Make it mine", "Hacerlo mío", "En devenir propriétaire", "Rendilo mio"},
    {"deniedTitle", "Permission denied", "Permiso denegado", "Autorisation refusée", "Permesso negato"},
    {"deniedFileText",
     "{name} belongs to {owner}, group {group}, with permissions {mode}. Your login cannot write it. To change it, edit it in the terminal with sudo, or ask its owner.",
     "{name} pertenece a {owner}, grupo {group}, con permisos {mode}. Tu usuario no puede escribirlo. Para cambiarlo, edítalo en el terminal con sudo o pídeselo a su propietario.",
     "{name} appartient à {owner}, groupe {group}, avec les permissions {mode}. Votre identifiant ne peut pas l'écrire. Pour le modifier, éditez-le dans le terminal avec sudo, ou demandez à son propriétaire.",
     "{name} appartiene a {owner}, gruppo {group}, con permessi {mode}. Il tuo utente non può scriverlo. Per cambiarlo, modificalo nel terminale con sudo o chiedi al suo proprietario."},
    {"deniedFolderText",
     "{folder} does not let your login add files. {name} belongs to {owner}, group {group}, with permissions {mode}. Write in Place may work if the file itself is writable.",
     "{folder} no permite que tu usuario añada archivos. {name} pertenece a {owner}, grupo {group}, con permisos {mode}. Escribir en el sitio puede funcionar si el propio archivo se puede escribir.",
     "{folder} ne permet pas à votre identifiant d'ajouter des fichiers. {name} appartient à {owner}, groupe {group}, avec les permissions {mode}. Écrire sur place peut fonctionner si le fichier lui-même est modifiable.",
     "{folder} non consente al tuo utente di aggiungere file. {name} appartiene a {owner}, gruppo {group}, con permessi {mode}. Scrivi sul posto può funzionare se il file stesso è scrivibile."},
    {"productionTitle", "Save on production?", "¿Guardar en producción?", "Enregistrer en production ?",
     "Salvare in produzione?"},
    {"productionDetail",
     "{server} is a Production server. The file is replaced there; the previous version stays in History on this device.",
     "{server} es un servidor de producción. El archivo se reemplaza allí; la versión anterior queda en el Historial de este dispositivo.",
     "{server} est un serveur de production. Le fichier y est remplacé ; la version précédente reste dans l'Historique de cet appareil.",
     "{server} è un server di produzione. Il file viene sostituito lì; la versione precedente resta nella Cronologia di questo dispositivo."},
    {"saveFailed", "Not saved: {error}", "No guardado: {error}", "Non enregistré : {error}", "Non salvato: {error}"},
    {"historyTitle", "Version history", "Historial de versiones", "Historique des versions",
     "Cronologia delle versioni"},
    {"historyEmpty", "No earlier versions", "No hay versiones anteriores", "Aucune version antérieure",
     "Nessuna versione precedente"},
    {"historyEmptyText", "Each save in Quorvane keeps the version it replaces, on this device.",
     "Cada guardado en Quorvane conserva la versión que reemplaza, en este dispositivo.",
     "Chaque enregistrement dans Quorvane conserve la version qu'il remplace, sur cet appareil.",
     "Ogni salvataggio in Quorvane conserva la versione che sostituisce, su questo dispositivo."},
    {"restore", "Restore", "Restaurar", "Restaurer", "Ripristina"},
    {"restoreTitle", "Restore this version?", "¿Restaurar esta versión?", "Restaurer cette version ?",
     "Ripristinare questa versione?"},
    {"restoreText", "{path} on {server} is replaced with the version of {when}. The text there now is kept in History.",
     "{path} en {server} se reemplaza por la versión del {when}. El texto que hay ahora se conserva en el Historial.",
     "{path} sur {server} est remplacé par la version du {when}. Le texte actuel est conservé dans l'Historique.",
     "{path} su {server} viene sostituito con la versione del {when}. Il testo attuale resta nella Cronologia."},
    {"restored", "Version restored", "Versión restaurada", "Version restaurée", "Versione ripristinata"},
    {"changesTitle", "Changes", "Cambios", "Modifications", "Modifiche"},
    {"noDifferences", "Same as the current text", "Igual que el texto actual", "Identique au texte actuel",
     "Uguale al testo attuale"},
    {"diffCounts", "{added} added, {removed} removed", "{added} añadidas, {removed} eliminadas",
     "{added} ajoutées, {removed} supprimées", "{added} aggiunte, {removed} rimosse"},
    {"sizeLine", "{size} · {server}", "{size} · {server}", "{size} · {server}", "{size} · {server}"},
    {"settingsTitle", "File history", "Historial de archivos", "Historique des fichiers", "Cronologia dei file"},
    l10n::rowOf("settingsFooter", l10n::shared::settingsFooter),
    {"settingsUsage", "{n} versions, {size}", "{n} versiones, {size}", "{n} versions, {size}", "{n} versioni, {size}"},
    {"settingsEmpty", "No versions", "Sin versiones", "Aucune version", "Nessuna versione"},
    {"settingsClear", "Clear file history", "Borrar el historial de archivos", "Effacer l'historique des fichiers",
     "Cancella la cronologia dei file"},
    {"clearTitle", "Clear file history?", "¿Borrar el historial de archivos?", "Effacer l'historique des fichiers ?",
     "Cancellare la cronologia dei file?"},
    {"clearText",
     "All earlier versions of edited files are deleted from this device. Files on servers are not touched.",
     "Todas las versiones anteriores de los archivos editados se eliminan de este dispositivo. Los archivos de los servidores no se tocan.",
     "Toutes les versions antérieures des fichiers modifiés sont supprimées de cet appareil. Les fichiers des serveurs ne sont pas touchés.",
     "Tutte le versioni precedenti dei file modificati vengono eliminate da questo dispositivo. I file sui server non vengono toccati."},
    {"cleared", "File history cleared", "Historial de archivos borrado", "Historique des fichiers effacé",
     "Cronologia dei file cancellata"},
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
