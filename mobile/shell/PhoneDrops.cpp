#include "mobile/shell/PhoneDrops.h"

#include "data/AppFolders.h"

#include <QDir>
#include <QFileInfo>

namespace mobile {

namespace {
QString &rootOverride()
{
    static QString root;
    return root;
}

// The canonical form of a path, or of its folder joined with its name when it no longer exists.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty()) return real;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(info.fileName());
}
} // namespace

PhoneDrops &PhoneDrops::shared()
{
    static PhoneDrops drops;
    return drops;
}

QString PhoneDrops::dropRoot()
{
    if (!rootOverride().isEmpty()) return rootOverride();
    return QDir(appdata::AppFolders::temporary()).filePath(QStringLiteral("drops"));
}

void PhoneDrops::setDropRoot(const QString &folder) { rootOverride() = folder; }

void PhoneDrops::receive(const QStringList &paths)
{
    if (paths.isEmpty()) return;
    _waiting << paths;
    Q_EMIT changed();
}

QStringList PhoneDrops::takeIncoming()
{
    QStringList out;
    out.swap(_waiting);
    return out;
}

bool PhoneDrops::isDropCopy(const QString &path)
{
    const QString root = QFileInfo(dropRoot()).canonicalFilePath();
    const QString real = canonical(path);
    if (root.isEmpty() || real.isEmpty() || real == root) return false;
    return real.startsWith(root + QLatin1Char('/'));
}

int PhoneDrops::forget(const QStringList &paths)
{
    const QString root = QFileInfo(dropRoot()).canonicalFilePath();
    int removed = 0;
    for (const QString &path : paths) {
        if (!isDropCopy(path)) continue;
        // The copy's own folder directly under the drop root holds it and nothing of the user's.
        QString target = canonical(path);
        const QString relative = target.mid(root.size() + 1);
        const QString first = relative.section(QLatin1Char('/'), 0, 0);
        target = QDir(root).filePath(first);
        const QFileInfo info(target);
        bool ok = false;
        if (info.isSymLink() || info.isFile()) ok = QFile::remove(target);
        else if (info.isDir()) ok = QDir(target).removeRecursively();
        if (ok) ++removed;
    }
    return removed;
}

} // namespace mobile
