#include "mobile/files/sheets/SheetsTexts.h"

#include "l10n/Plural.h"

#include <QLocale>

#include <algorithm>

namespace mobile::files {

namespace {

// clang-format off
constexpr l10n::TextRow kRows[] = {
    {"select", "Select", "Seleccionar", "Sélectionner", "Seleziona"},
    {"newFolder", "New folder", "Nueva carpeta", "Nouveau dossier", "Nuova cartella"},
    {"showHidden", "Show hidden files", "Mostrar archivos ocultos", "Afficher les fichiers masqués", "Mostra file nascosti"},
    {"hideHidden", "Hide hidden files", "Ocultar archivos ocultos", "Masquer les fichiers masqués", "Nascondi file nascosti"},
    {"terminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"selectAll", "Select all", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto"},
    {"download", "Download", "Descargar", "Télécharger", "Scarica"},
    {"editPermissions", "Edit permissions", "Editar permisos", "Modifier les autorisations", "Modifica permessi"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"deleteItems.one", "Delete {n} item? This cannot be undone.", "¿Eliminar {n} elemento? No se puede deshacer.", "Supprimer {n} élément ? Cette action est irréversible.", "Eliminare {n} elemento? L’operazione non si può annullare."},
    {"deleteItems.other", "Delete {n} items? This cannot be undone.", "¿Eliminar {n} elementos? No se puede deshacer.", "Supprimer {n} éléments ? Cette action est irréversible.", "Eliminare {n} elementi? L’operazione non si può annullare."},
    {"permissionsChanged", "Permissions changed on {n} items.", "Permisos cambiados en {n} elementos.", "Autorisations modifiées sur {n} éléments.", "Permessi modificati su {n} elementi."},
    {"permissionsFor", "Permissions for {n} items", "Permisos para {n} elementos", "Autorisations pour {n} éléments", "Permessi per {n} elementi"},
    {"couldNotFinish", "Could not finish", "No se pudo terminar", "Impossible de terminer", "Impossibile completare"},
    {"fileExists", "File already exists", "El archivo ya existe", "Le fichier existe déjà", "Il file esiste già"},
    {"replace", "Replace", "Reemplazar", "Remplacer", "Sostituisci"},
    {"keepBoth", "Keep both", "Conservar ambos", "Garder les deux", "Mantieni entrambi"},
    {"skip", "Skip", "Omitir", "Ignorer", "Salta"},
    {"transferCancelled", "Transfer cancelled", "Transferencia cancelada", "Transfert annulé", "Trasferimento annullato"},
    {"failed", "Failed: {error}", "Error: {error}", "Échec : {error}", "Non riuscito: {error}"},
    {"filesCopied.one", "{n} file copied", "{n} archivo copiado", "{n} fichier copié", "{n} file copiato"},
    {"filesCopied.other", "{n} files copied", "{n} archivos copiados", "{n} fichiers copiés", "{n} file copiati"},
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
