#include "app/files/page/PageTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace files {

namespace {

const l10n::TextRow rows[] = {
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    l10n::rowOf("transferCancelled", l10n::shared::transferCancelled),
    l10n::rowOf("failed", l10n::shared::transferFailed),
    l10n::rowOf("filesCopied.one", l10n::shared::nFileCopied),
    l10n::rowOf("filesCopied.other", l10n::shared::nFilesCopied),
    {"holdToMove", "Ctrl to move", "Ctrl para mover", "Ctrl pour déplacer", "Ctrl per spostare"},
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
    {"replaceOnServer", "Replace on server", "Reemplazar en el servidor", "Remplacer sur le serveur",
     "Sostituisci sul server"},
    {"launcherRefused", "{name} is a launcher and is not opened.", "{name} es un lanzador y no se abre.",
     "{name} est un lanceur et n’est pas ouvert.", "{name} è un avviatore e non viene aperto."},
    {"noApp", "No app on this computer opens this file.", "Ninguna app de este equipo abre este archivo.",
     "Aucune app de cet ordinateur n’ouvre ce fichier.", "Nessuna app di questo computer apre questo file."},
    {"badName", "The server sent a name that cannot be used: {name}",
     "El servidor envió un nombre que no se puede usar: {name}", "Le serveur a envoyé un nom inutilisable : {name}",
     "Il server ha inviato un nome non utilizzabile: {name}"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

const l10n::PluralForms forms[4] = {{false, true}, {false, true}, {false, true}, {false, true}};

} // namespace

QString PageTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString PageTexts::count(const char *key, qint64 n) const
{
    return l10n::pluralText(table(), _language, key, forms, n, {});
}

} // namespace files
