#include "mobile/files/sheets/SheetsTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

#include <QLocale>

#include <algorithm>

namespace mobile::files {

namespace {

// clang-format off
constexpr l10n::TextRow kRows[] = {
    {"select", "Select", "Seleccionar", "Sélectionner", "Seleziona"},
    {"newFolder", "New folder", "Nueva carpeta", "Nouveau dossier", "Nuova cartella"},
    l10n::rowOf("showHidden", l10n::shared::showHidden),
    l10n::rowOf("hideHidden", l10n::shared::hideHidden),
    {"terminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"selectAll", "Select all", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto"},
    {"download", "Download", "Descargar", "Télécharger", "Scarica"},
    l10n::rowOf("editPermissions", l10n::shared::editPermissions),
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"deleteItems.one", "Delete {n} item? This cannot be undone.", "¿Eliminar {n} elemento? No se puede deshacer.", "Supprimer {n} élément ? Cette action est irréversible.", "Eliminare {n} elemento? L’operazione non si può annullare."},
    {"deleteItems.other", "Delete {n} items? This cannot be undone.", "¿Eliminar {n} elementos? No se puede deshacer.", "Supprimer {n} éléments ? Cette action est irréversible.", "Eliminare {n} elementi? L’operazione non si può annullare."},
    l10n::rowOf("permissionsChanged", l10n::shared::permissionsChanged),
    l10n::rowOf("permissionsFor", l10n::shared::permissionsFor),
    l10n::rowOf("couldNotFinish", l10n::shared::couldNotFinish),
    l10n::rowOf("fileExists", l10n::shared::fileExists),
    {"replace", "Replace", "Reemplazar", "Remplacer", "Sostituisci"},
    {"keepBoth", "Keep both", "Conservar ambos", "Garder les deux", "Mantieni entrambi"},
    {"skip", "Skip", "Omitir", "Ignorer", "Salta"},
    l10n::rowOf("transferCancelled", l10n::shared::transferCancelled),
    l10n::rowOf("failed", l10n::shared::transferFailed),
    l10n::rowOf("filesCopied.one", l10n::shared::nFileCopied),
    l10n::rowOf("filesCopied.other", l10n::shared::nFilesCopied),
    {"filesSaved.one", "{n} file saved in the Files app", "{n} archivo guardado en la app Archivos", "{n} fichier enregistré dans l’app Fichiers", "{n} file salvato nell’app File"},
    {"filesSaved.other", "{n} files saved in the Files app", "{n} archivos guardados en la app Archivos", "{n} fichiers enregistrés dans l’app Fichiers", "{n} file salvati nell’app File"},
    {"filesUploaded.one", "{n} file uploaded", "{n} archivo subido", "{n} fichier envoyé", "{n} file caricato"},
    {"filesUploaded.other", "{n} files uploaded", "{n} archivos subidos", "{n} fichiers envoyés", "{n} file caricati"},
    {"openIn", "Open in", "Abrir en", "Ouvrir dans", "Apri in"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"upload", "Upload", "Subir", "Envoyer", "Carica"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"servers", "Servers", "Servidores", "Serveurs", "Server"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable t{std::span<const l10n::TextRow>(kRows)};
    return t;
}

} // namespace

SheetsTexts::SheetsTexts(const QString &language)
{
    const QString code = l10n::TextTable::languageOfTag(language);
    _language = l10n::TextTable::languageIndex(code) >= 0 ? code : QStringLiteral("en");
}

QString SheetsTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString SheetsTexts::count(const char *key, qint64 n, l10n::TextTable::Pairs values) const
{
    const bool one = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One;
    const QString name = QString::fromLatin1(key) + (one ? QStringLiteral(".one") : QStringLiteral(".other"));
    QHash<QString, QString> all;
    for (const auto &[k, v] : values) all.insert(k, v);
    all.insert(QStringLiteral("n"), QString::number(n));
    return table().text(_language, name, all);
}

QString SheetsTexts::percent(double fraction) const
{
    const QString number = QString::number(qRound(std::clamp(fraction, 0.0, 1.0) * 100));
    // The percent patterns of the languages' locales: a (narrow) no-break space before the sign
    // in Spanish and French.
    if (_language == QLatin1String("fr")) return number + QChar(0x202F) + QLatin1Char('%');
    if (_language == QLatin1String("es")) return number + QChar(0x00A0) + QLatin1Char('%');
    return number + QLatin1Char('%');
}

} // namespace mobile::files
