#include "mobile/files/browse/FolderListing.h"

#include <QLocale>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace mobile::files::listing {

namespace {

QString lowerExtension(const QString &name)
{
    const QString lower = name.toLower();
    const int dot = lower.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : lower.mid(dot + 1);
}

bool in(const QString &value, std::initializer_list<const char *> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char *item) { return value == QLatin1String(item); });
}

// Code-unit order, as the names are compared.
int compareText(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

template<class T> int compareValues(T a, T b) { return a < b ? -1 : a > b ? 1 : 0; }

} // namespace

std::vector<wire::FileItem> shownItems(const std::vector<wire::FileItem> &items, bool showHidden, const QString &filter,
                                       FileSort sort, bool ascending)
{
    const QString needle = filter.trimmed().toLower();
    std::vector<wire::FileItem> out;
    std::vector<QString> lowered;
    for (const wire::FileItem &item : items) {
        const QString name = QString::fromStdString(item.name);
        if (!showHidden && name.startsWith(QLatin1Char('.'))) continue;
        if (!needle.isEmpty() && !name.toLower().contains(needle)) continue;
        out.push_back(item);
    }
    auto key = [&](const wire::FileItem &item) { return QString::fromStdString(item.name).toLower(); };
    std::stable_sort(out.begin(), out.end(), [&](const wire::FileItem &a, const wire::FileItem &b) {
        if (a.isDir != b.isDir) return a.isDir;
        const wire::FileItem &x = ascending ? a : b;
        const wire::FileItem &y = ascending ? b : a;
        int c = 0;
        switch (sort) {
        case FileSort::name:
            c = compareText(key(x), key(y));
            break;
        case FileSort::date:
            c = compareValues(x.modified.value_or(0), y.modified.value_or(0));
            break;
        case FileSort::size:
            c = compareValues(x.size, y.size);
            break;
        }
        if (c == 0) c = compareText(key(a), key(b));
        return c < 0;
    });
    return out;
}

QString sizeText(uint64_t bytes, const QString &language)
{
    const bool french = language == QLatin1String("fr");
    const QLocale locale(language);
    auto format = [&](double value) {
        QString text = locale.toString(value, 'f', 1);
        // "0.#": at most one decimal, none when it is zero.
        const QString zero = locale.decimalPoint() + QLatin1Char('0');
        if (text.endsWith(zero)) text.chop(zero.size());
        return text;
    };
    if (bytes < 1024) return QString::number(bytes) + (french ? QStringLiteral(" o") : QStringLiteral(" B"));
    if (bytes < 1048576ull)
        return format(double(bytes) / 1024) + (french ? QStringLiteral(" Ko") : QStringLiteral(" KB"));
    if (bytes < 1073741824ull)
        return format(double(bytes) / 1048576) + (french ? QStringLiteral(" Mo") : QStringLiteral(" MB"));
    return format(double(bytes) / 1073741824) + (french ? QStringLiteral(" Go") : QStringLiteral(" GB"));
}

QString whenText(std::optional<int64_t> modified, const QString &language, const QDateTime &now)
{
    if (!modified) return QString();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(*modified, now.timeZone());
    const QLocale locale(language);
    if (when.date() == now.date()) return locale.toString(when.time(), QStringLiteral("HH:mm"));
    // The "yMMMd" skeleton: month abbreviated, day, year, in the language's order.
    return locale.toString(
        when.date(), language == QLatin1String("en") ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
}

FileLook fileLook(const wire::FileItem &entry)
{
    // Material Icons code points.
    constexpr char32_t folder = 0xe2c7, folderShared = 0xe2c9, link = 0xe157, photo = 0xe410, film = 0xe02c,
                       music = 0xe405, archive = 0xe149, code = 0xe86f, sliders = 0xe429, padlock = 0xe897,
                       article = 0xef42, document = 0xe24d;
    if (entry.isDir) return {entry.isLink ? folderShared : folder, Ws::accent};
    if (entry.isLink) return {link, Ws::slate};
    const QString ext = lowerExtension(QString::fromStdString(entry.name));
    if (in(ext, {"png", "jpg", "jpeg", "gif", "webp", "heic", "svg", "bmp", "tiff"})) return {photo, Ws::green};
    if (in(ext, {"mp4", "mov", "mkv", "avi", "webm"})) return {film, Ws::violet};
    if (in(ext, {"mp3", "wav", "flac", "aac", "ogg", "m4a"})) return {music, Ws::violet};
    if (in(ext, {"zip", "tar", "gz", "tgz", "bz2", "xz", "7z", "rar", "deb", "rpm"})) return {archive, Ws::coral};
    if (in(ext,
           {"sh", "py", "js", "ts", "rb", "go", "rs", "c", "h", "cpp", "php", "java", "dart", "html", "css", "sql",
            "bash", "zsh"}))
        return {code, Ws::teal};
    if (in(ext, {"json", "yaml", "yml", "toml", "ini", "conf", "cfg", "env", "xml", "plist"}))
        return {sliders, Ws::blue};
    if (in(ext, {"pem", "key", "crt", "cer", "pub", "p12", "gpg"})) return {padlock, Ws::coral};
    if (in(ext, {"txt", "md", "log", "csv", "rtf", "pdf", "doc", "docx"})) return {article, Ws::blue};
    return {document, Ws::slate};
}

std::vector<Crumb> crumbsOf(const QString &path)
{
    std::vector<Crumb> crumbs{{QStringLiteral("/"), QStringLiteral("/")}};
    QString walked;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + part;
        crumbs.push_back({part, walked});
    }
    return crumbs;
}

} // namespace mobile::files::listing
