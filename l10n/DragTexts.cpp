#include "l10n/DragTexts.h"
#include "l10n/gen/Shared.h"

namespace files {

namespace {

const l10n::TextRow rows[] = {
    {"dropInto", "Drop to upload to {folder}", "Suelta para subir a {folder}", "Déposez pour envoyer vers {folder}",
     "Rilascia per caricare in {folder}"},
    {"existsIn", "{folder} already has an item named \"{name}\".", "{folder} ya tiene un elemento llamado «{name}».",
     "{folder} contient déjà un élément nommé « {name} ».", "{folder} contiene già un elemento chiamato «{name}»."},
    {"uploading", "Uploading to {folder}", "Subiendo a {folder}", "Envoi vers {folder}", "Caricamento in {folder}"},
    {"downloading", "Downloading {name}", "Descargando {name}", "Téléchargement de {name}", "Download di {name}"},
    l10n::rowOf("cancelTransfer", l10n::shared::cancelTransfer),
};

} // namespace

DT::DT(const QString &code) : _language(l10n::TextTable::languageOfTag(code)) { }

DT DT::of(const QLocale &locale)
{
    // QLocale already gives the current form of obsolete codes ("iw" reads as "he").
    return DT(locale.name());
}

const l10n::TextTable &DT::table()
{
    static const l10n::TextTable table{rows};
    return table;
}

QString DT::t(const QString &key, l10n::TextTable::Pairs values) const { return table().text(_language, key, values); }

} // namespace files
