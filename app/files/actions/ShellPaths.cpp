#include "app/files/actions/ShellPaths.h"

#include "data/ShellQuote.h"

namespace files {

QString shellPath(const QString &path)
{
    const QString word = path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
    return appdata::ShellQuote::quote(word);
}

QString shellPaths(const QStringList &paths)
{
    QStringList words;
    words.reserve(paths.size());
    for (const QString &path : paths) words << shellPath(path);
    return words.join(QLatin1Char(' '));
}

} // namespace files
