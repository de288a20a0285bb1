#include "host/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace host {

namespace {

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// freedesktop.org desktop entries: Exec arguments with reserved characters are quoted, and
// inside quotes ", `, $ and \ are escaped with a backslash.
QString execQuoted(const QString &program)
{
    QString escaped;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // The file format escapes backslashes once more.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString LoginItem::path() { return configHome() + QStringLiteral("/autostart/quorvane.desktop"); }

QString LoginItem::status()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("notRegistered");
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed == QLatin1String("Hidden=true") || trimmed == QLatin1String("X-GNOME-Autostart-enabled=false"))
            return QStringLiteral("notRegistered");
    }
    return text.contains(QLatin1String("X-Quorvane-Agent=true")) ? QStringLiteral("enabled")
                                                                 : QStringLiteral("notRegistered");
}

bool LoginItem::set(bool on, const QString &program, QString *error)
{
    const QString file = path();
    if (!on) {
        if (QFile::exists(file) && !QFile::remove(file)) {
            if (error) *error = QStringLiteral("could not remove ") + file;
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        if (error) *error = QStringLiteral("could not create the autostart folder");
        return false;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = out.errorString();
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quorvane\n"
                                         "Comment=Quorvane's SSH agent\nExec=") +
        execQuoted(program) + QStringLiteral("\nTerminal=false\nNoDisplay=true\nX-Quorvane-Agent=true\n");
    out.write(entry.toUtf8());
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

QString LoginItem::programToStart(const QString &applicationFile)
{
    const QFileInfo program(applicationFile);
    if (program.dir().dirName() != QLatin1String("libexec")) return applicationFile;
    const QFileInfo launcher(program.dir().filePath(QStringLiteral("../bin/") + program.fileName()));
    if (!launcher.isFile() || !launcher.isExecutable()) return applicationFile;
    return launcher.canonicalFilePath();
}

} // namespace host
