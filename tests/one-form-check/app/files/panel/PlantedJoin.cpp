// Not compiled: paths joined by hand in the file code.
#include <QString>

QString child(const QString &folder, const QString &name)
{
    // fault:
    return folder == QStringLiteral("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

QString upload(const QString &staging, const QString &name)
{
    // fault:
    return staging + QStringLiteral("/") + name;
}

// Fine: a count, a walk of the parts, the one form.
QString count(int done, int all) { return QString::number(done) + QLatin1Char('/') + QString::number(all); }
QString walk(const QStringList &parts)
{
    QString walked;
    for (const QString &part : parts) walked += QLatin1Char('/') + part;
    return walked;
}
QString joined(const QString &folder, const QString &name) { return files::joinPath(folder, name); }
