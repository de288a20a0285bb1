#include "data/files/UploadNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace appdata {

QString uploadFolderOf(const QString &setting)
{
    QString folder = setting.trimmed();
    const bool homeForm = folder == QStringLiteral("~") || folder.startsWith(QStringLiteral("~/"));
    if (folder.isEmpty() || folder.contains(QLatin1Char('\n')) || folder.contains(QChar(0)) ||
        (!folder.startsWith(QLatin1Char('/')) && !homeForm))
        return QStringLiteral("/tmp");
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

QString safeUploadName(const QString &localPath)
{
    const qsizetype cut = std::max(localPath.lastIndexOf(QLatin1Char('/')), localPath.lastIndexOf(QLatin1Char('\\')));
    const QString name = localPath.mid(cut + 1);
    QString base = name;
    QString extension;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && name.size() - dot <= 11) {
        base = name.left(dot);
        for (const QChar c : name.mid(dot + 1).toLower())
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                extension += c;
    }
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9._-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    static const QRegularExpression ends(QStringLiteral("^[._-]+|[._-]+$"));
    base.replace(other, QStringLiteral("_"));
    base.replace(underscores, QStringLiteral("_"));
    base.remove(ends);
    if (base.size() > 60) base.truncate(60);
    if (base.isEmpty()) base = QStringLiteral("file");

    static const QLatin1StringView alphabet("abcdefghijkmnpqrstuvwxyz23456789");
    QString suffix;
    for (int i = 0; i < 6; ++i) suffix += alphabet[QRandomGenerator::system()->bounded(int(alphabet.size()))];
    QString out = base + QLatin1Char('-') + suffix;
    if (!extension.isEmpty()) out += QLatin1Char('.') + extension;
    return out;
}

QStringList pasteForbiddenFolders(const QString &home)
{
    QStringList folders{
        home + QStringLiteral("/.ssh"),
        home + QStringLiteral("/.gnupg"),
        home + QStringLiteral("/.local/share/keyrings"),
        home + QStringLiteral("/.password-store"),
        home + QStringLiteral("/.local/share/Quorvane"),
        home + QStringLiteral("/.config/Quorvane"),
        home + QStringLiteral("/.cache/Quorvane"),
    };
    // Where the XDG variables move the data, configuration and cache folders elsewhere.
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString base = qEnvironmentVariable(variable);
        if (!base.startsWith(QLatin1Char('/'))) continue;
        const QString folder = QDir::cleanPath(base) + QStringLiteral("/Quorvane");
        if (!folders.contains(folder)) folders << folder;
    }
    const QString keyrings = qEnvironmentVariable("XDG_DATA_HOME");
    if (keyrings.startsWith(QLatin1Char('/'))) {
        const QString folder = QDir::cleanPath(keyrings) + QStringLiteral("/keyrings");
        if (!folders.contains(folder)) folders << folder;
    }
    return folders;
}

namespace {

bool inFolders(const QString &path, const QStringList &folders)
{
    static const QRegularExpression slashes(QStringLiteral("/+"));
    const QString text = QString(path).replace(slashes, QStringLiteral("/")).toLower();
    for (const QString &folder : folders) {
        const QString lower = folder.toLower();
        if (text == lower || text.startsWith(lower + QLatin1Char('/'))) return true;
    }
    return false;
}

} // namespace

PastedFiles checkPastedFiles(const QStringList &paths, const QString &home)
{
    const QStringList folders = pasteForbiddenFolders(home);
    PastedFiles out;
    for (const QString &path : paths) {
        bool refused = inFolders(path, folders);
        if (!refused) {
            const QString resolved = QFileInfo(path).canonicalFilePath();
            refused = inFolders(resolved.isEmpty() ? path : resolved, folders);
        }
        (refused ? out.refused : out.allowed) << path;
    }
    return out;
}

QString pasteFilesText(const QString &language, const QString &key, const QHash<QString, QString> &values)
{
    struct Entry {
        const char *key, *en, *es, *fr, *it;
    };
    static const Entry entries[] = {
        {"detail",
         "These files from this computer are copied to the server and their paths are typed at the prompt, without "
         "Return:",
         "Estos archivos de este ordenador se copian al servidor y sus rutas se escriben en el prompt, sin Intro:",
         "Ces fichiers de cet ordinateur sont copiés sur le serveur et leurs chemins sont saisis à l'invite, sans "
         "Entrée :",
         "Questi file di questo computer vengono copiati sul server e i loro percorsi vengono scritti al prompt, senza "
         "Invio:"},
        {"refused",
         "Not uploaded: {files}. Files in ~/.ssh, ~/.gnupg, the keyrings, the password store and Quorvane’s own folders "
         "are never sent from a paste.",
         "No se han subido: {files}. Los archivos de ~/.ssh, ~/.gnupg, los llaveros, el almacén de contraseñas y las "
         "carpetas de Quorvane nunca se envían al pegar.",
         "Non envoyés : {files}. Les fichiers de ~/.ssh, ~/.gnupg, des trousseaux, du magasin de mots de passe et des "
         "dossiers de Quorvane ne sont jamais envoyés par un collage.",
         "Non caricati: {files}. I file in ~/.ssh, ~/.gnupg, nei portachiavi, nell’archivio delle password e nelle "
         "cartelle di Quorvane non vengono mai inviati incollando."},
    };
    const QString lang = language.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
    QString text = key;
    for (const Entry &entry : entries) {
        if (key != QLatin1String(entry.key)) continue;
        const char *chosen = lang == QStringLiteral("es") ? entry.es
            : lang == QStringLiteral("fr")                ? entry.fr
            : lang == QStringLiteral("it")                ? entry.it
                                                          : entry.en;
        text = QString::fromUtf8(chosen);
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

} // namespace appdata
