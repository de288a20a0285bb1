#include "app/files/page/PageTexts.h"

#include "l10n/Plural.h"

namespace files {

namespace {

const l10n::TextRow rows[] = {
    {"files", "Files", "Archivos", "Fichiers", "File"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"transfers", "Transfers", "Transferencias", "Transferts", "Trasferimenti"},
    {"transfersRunning", "Transfers: {n} running", "Transferencias: {n} en curso", "Transferts : {n} en cours",
     "Trasferimenti: {n} in corso"},
    {"transferCancelled", "Transfer cancelled", "Transferencia cancelada", "Transfert annulé",
     "Trasferimento annullato"},
    {"failed", "Failed: {error}", "Error: {error}", "Échec : {error}", "Non riuscito: {error}"},
    {"filesMoved", "{n} moved", "{n} movidos", "{n} déplacés", "{n} spostati"},
    {"filesCopied.one", "{n} file copied", "{n} archivo copiado", "{n} fichier copié", "{n} file copiato"},
    {"filesCopied.other", "{n} files copied", "{n} archivos copiados", "{n} fichiers copiés", "{n} file copiati"},
    {"itemsCount", "{n} items", "{n} elementos", "{n} éléments", "{n} elementi"},
    {"copyTo", "Copy {what} to {where}", "Copiar {what} a {where}", "Copier {what} vers {where}",
     "Copia {what} in {where}"},
    {"moveTo", "Move {what} to {where}", "Mover {what} a {where}", "Déplacer {what} vers {where}",
     "Sposta {what} in {where}"},
    {"holdToMove", "Ctrl to move", "Ctrl para mover", "Ctrl pour déplacer", "Ctrl per spostare"},
    {"copyToRight", "Copy to right", "Copiar a la derecha", "Copier à droite", "Copia a destra"},
    {"copyToLeft", "Copy to left", "Copiar a la izquierda", "Copier à gauche", "Copia a sinistra"},
    {"thisComputer", "This computer", "Este equipo", "Cet ordinateur", "Questo computer"},
    {"fileExists", "File already exists", "El archivo ya existe", "Le fichier existe déjà", "Il file esiste già"},
    {"applyToAll", "Apply to all", "Aplicar a todos", "Appliquer à tous", "Applica a tutti"},
    {"stop", "Stop", "Detener", "Arrêter", "Interrompi"},
    {"skip", "Skip", "Omitir", "Ignorer", "Salta"},
    {"keepBoth", "Keep both", "Conservar ambos", "Garder les deux", "Mantieni entrambi"},
    {"replace", "Replace", "Reemplazar", "Remplacer", "Sostituisci"},
    {"uploaded", "{name} uploaded.", "{name} subido.", "{name} envoyé.", "{name} caricato."},
    {"changedHere", "{name} changed on this computer.", "{name} cambió en este equipo.",
     "{name} a changé sur cet ordinateur.", "{name} è cambiato su questo computer."},
    {"notNow", "Not now", "Ahora no", "Pas maintenant", "Non ora"},
    {"upload", "Upload", "Subir", "Envoyer", "Carica"},
    {"serverChangedTitle", "Changed on the server", "Cambiado en el servidor", "Modifié sur le serveur",
     "Modificato sul server"},
    {"serverChangedText", "{name} changed on {server} after you opened it. Uploading your copy replaces those changes.",
     "{name} cambió en {server} después de abrirlo. Subir tu copia reemplaza esos cambios.",
     "{name} a changé sur {server} après son ouverture. Envoyer votre copie remplace ces modifications.",
     "{name} è cambiato su {server} dopo che l’hai aperto. Caricare la tua copia sostituisce quelle modifiche."},
    {"serverGone", "{name} is no longer on {server}. Upload your copy there again?",
     "{name} ya no está en {server}. ¿Subir tu copia de nuevo?",
     "{name} n’est plus sur {server}. Y envoyer de nouveau votre copie ?",
     "{name} non è più su {server}. Caricare di nuovo la tua copia?"},
    {"replaceOnServer", "Replace on server", "Reemplazar en el servidor", "Remplacer sur le serveur",
     "Sostituisci sul server"},
    {"launcherRefused", "{name} is a launcher and is not opened.", "{name} es un lanzador y no se abre.",
     "{name} est un lanceur et n’est pas ouvert.", "{name} è un avviatore e non viene aperto."},
    {"noApp", "No app on this computer opens this file.", "Ninguna app de este equipo abre este archivo.",
     "Aucune app de cet ordinateur n’ouvre ce fichier.", "Nessuna app di questo computer apre questo file."},
    {"badName", "The server sent a name that cannot be used: {name}",
     "El servidor envió un nombre que no se puede usar: {name}", "Le serveur a envoyé un nom inutilisable : {name}",
     "Il server ha inviato un nome non utilizzabile: {name}"},
    {"editorMissing", "The editor is not available in this version.", "El editor no está disponible en esta versión.",
     "L’éditeur n’est pas disponible dans cette version.", "L’editor non è disponibile in questa versione."},
    {"noPane", "The file lists are not available in this version.",
     "Las listas de archivos no están disponibles en esta versión.",
     "Les listes de fichiers ne sont pas disponibles dans cette version.",
     "Gli elenchi dei file non sono disponibili in questa versione."},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

const l10n::PluralForms forms[4] = {{false, true}, {false, true}, {false, true}, {false, true}};

QString &appLanguageRef()
{
    static QString language = QStringLiteral("en");
    return language;
}

} // namespace

QString PageTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString PageTexts::count(const char *key, qint64 n) const
{
    return l10n::pluralText(table(), _language, key, forms, n, {});
}

QString PageTexts::appLanguage() { return appLanguageRef(); }
void PageTexts::setAppLanguage(const QString &language) { appLanguageRef() = language; }

} // namespace files
