#include "l10n/FileTexts.h"

#include "core_api/wire/records/CommonRecords.h"
#include "l10n/Language.h"

#include <QDateTime>

namespace files {

namespace {

constexpr l10n::TextRow rows[] = {
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    {"moveTo", "Move to…", "Mover a…", "Déplacer vers…", "Sposta in…"},
    {"moveTitle", "Move to folder", "Mover a la carpeta", "Déplacer vers le dossier", "Sposta nella cartella"},
    {"move", "Move", "Mover", "Déplacer", "Sposta"},
    {"copyPathShell", "Copy path for terminal", "Copiar ruta para el terminal", "Copier le chemin pour le terminal",
     "Copia percorso per il terminale"},
    {"goToFolder", "Go to folder…", "Ir a la carpeta…", "Aller au dossier…", "Vai alla cartella…"},
    {"go", "Go", "Ir", "Aller", "Vai"},
    {"properties", "Properties", "Propiedades", "Propriétés", "Proprietà"},
    {"openTerminal", "Open in terminal", "Abrir en el terminal", "Ouvrir dans le terminal", "Apri nel terminale"},
    {"savedToDownloads", "Saved to Downloads", "Guardado en Descargas", "Enregistré dans Téléchargements",
     "Salvato in Download"},
    {"trash", "Move to Trash", "Mover a la papelera", "Mettre à la corbeille", "Sposta nel cestino"},
    {"trashOne", "Move \"{name}\" to the Trash?", "¿Mover «{name}» a la papelera?",
     "Mettre « {name} » à la corbeille ?", "Spostare \"{name}\" nel cestino?"},
    {"trashMany", "Move {n} items to the Trash?", "¿Mover {n} elementos a la papelera?",
     "Mettre {n} éléments à la corbeille ?", "Spostare {n} elementi nel cestino?"},
    {"deleteForever", "Delete forever", "Eliminar para siempre", "Supprimer définitivement", "Elimina per sempre"},
    {"deleteForeverOne", "Delete \"{name}\" forever? There is no Trash on {place}: this cannot be undone.",
     "¿Eliminar «{name}» para siempre? En {place} no hay papelera: no se puede deshacer.",
     "Supprimer « {name} » définitivement ? Il n'y a pas de corbeille sur {place} : c'est irréversible.",
     "Eliminare \"{name}\" per sempre? Su {place} non c'è un cestino: non si può annullare."},
    {"deleteForeverMany", "Delete {n} items forever? There is no Trash on {place}: this cannot be undone.",
     "¿Eliminar {n} elementos para siempre? En {place} no hay papelera: no se puede deshacer.",
     "Supprimer {n} éléments définitivement ? Il n'y a pas de corbeille sur {place} : c'est irréversible.",
     "Eliminare {n} elementi per sempre? Su {place} non c'è un cestino: non si può annullare."},
    {"withContents", "Folders are deleted with everything inside.", "Las carpetas se eliminan con todo su contenido.",
     "Les dossiers sont supprimés avec tout leur contenu.", "Le cartelle vengono eliminate con tutto il contenuto."},
    {"where", "Where", "Ubicación", "Emplacement", "Posizione"},
    {"kind", "Kind", "Tipo", "Type", "Tipo"},
    {"folder", "Folder", "Carpeta", "Dossier", "Cartella"},
    {"file", "File", "Archivo", "Fichier", "File"},
    {"link", "Link", "Enlace", "Lien", "Collegamento"},
    {"size", "Size", "Tamaño", "Taille", "Dimensione"},
    {"modified", "Modified", "Modificado", "Modifié", "Modificato"},
    {"permissions", "Permissions", "Permisos", "Permissions", "Permessi"},
    {"owner", "Owner", "Propietario", "Propriétaire", "Proprietario"},
    {"group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"folderGone", "That folder is gone: showing {folder}.", "Esa carpeta ya no existe: se muestra {folder}.",
     "Ce dossier n'existe plus : affichage de {folder}.", "Quella cartella non esiste più: mostro {folder}."},
};

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

bool replacedInName(char32_t c)
{
    if (c < 0x20 || c == 0x7f) return true;
    if (c >= 0x80 && c <= 0x9f) return true;
    if (c == 0x061c || c == 0x200e || c == 0x200f) return true;
    if (c >= 0x2028 && c <= 0x202e) return true;
    if (c >= 0x2066 && c <= 0x2069) return true;
    return false;
}

} // namespace

FT::FT(const QString &code) : _language(l10n::TextTable::languageOfTag(code)) { }

FT FT::of(const QLocale &locale) { return FT(l10n::languageOfLocale(locale)); }

const l10n::TextTable &FT::table()
{
    static const l10n::TextTable texts{rows};
    return texts;
}

QString FT::t(const QString &key, l10n::TextTable::Pairs values) const { return table().text(_language, key, values); }

QString modeText(const wire::FileItem &item)
{
    QString out;
    out.reserve(10);
    out += item.isLink ? QLatin1Char('l') : item.isDir ? QLatin1Char('d') : QLatin1Char('-');
    for (const int shift : {6, 3, 0}) {
        const uint32_t bits = (item.mode >> shift) & 7u;
        out += (bits & 4u) ? QLatin1Char('r') : QLatin1Char('-');
        out += (bits & 2u) ? QLatin1Char('w') : QLatin1Char('-');
        out += (bits & 1u) ? QLatin1Char('x') : QLatin1Char('-');
    }
    return out;
}

QString modeOctal(uint32_t mode) { return QStringLiteral("%1").arg(mode & 07777u, 3, 8, QLatin1Char('0')); }

QString fileDateText(std::optional<int64_t> seconds)
{
    if (!seconds) return {};
    const QDateTime at = QDateTime::fromSecsSinceEpoch(*seconds, Qt::LocalTime);
    const QDate day = at.date();
    const QTime time = at.time();
    return QString::number(day.year()) + QLatin1Char('-') + twoDigits(day.month()) + QLatin1Char('-') +
        twoDigits(day.day()) + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

QString fileSizeText(const QString &language, uint64_t bytes)
{
    const QString code = l10n::TextTable::languageOfTag(language);
    const bool french = code == QLatin1String("fr");
    const QChar point = code == QLatin1String("en") ? QLatin1Char('.') : QLatin1Char(',');
    struct Unit {
        uint64_t size;
        const char *name, *french;
    };
    static constexpr Unit units[] = {
        {1024ull * 1024 * 1024, " GB", " Go"},
        {1024ull * 1024, " MB", " Mo"},
        {1024ull, " KB", " Ko"},
    };
    for (const Unit &unit : units) {
        if (bytes < unit.size) continue;
        // Tenths rounded half up, in exact arithmetic so that 1280 bytes read 1.3 KB.
        const unsigned __int128 tenths = (static_cast<unsigned __int128>(bytes) * 20 + unit.size) / (2 * unit.size);
        const uint64_t whole = uint64_t(tenths / 10);
        const int tenth = int(tenths % 10);
        return QString::number(whole) + point + QString::number(tenth) +
            QLatin1String(french ? unit.french : unit.name);
    }
    return QString::number(bytes) + QLatin1String(french ? " o" : " B");
}

QString groupedNumber(const QString &language, uint64_t value)
{
    return QLocale(l10n::TextTable::languageOfTag(language)).toString(qulonglong(value));
}

QString shownName(const QString &name)
{
    // Every character replaced lies in the Basic Multilingual Plane, so UTF-16 units suffice and
    // surrogate pairs pass untouched. Most names need nothing and are shared, not copied.
    const qsizetype size = name.size();
    qsizetype first = 0;
    while (first < size && !replacedInName(name.at(first).unicode())) ++first;
    if (first == size) return name;
    QString out = name;
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = out.at(i).unicode();
        if (c == u'\n') out[i] = QChar(0x23ce);
        else if (replacedInName(c)) out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

} // namespace files
