#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What uploads into a terminal decide without a screen: the remote folder they go to, the names
// the copies get there, which pasted files may never leave this computer, and the texts of the
// pasted-files question.
namespace appdata {

// The upload-folder setting as a folder: trimmed; "/tmp" for an empty setting, one holding a line
// feed or NUL, or one that is neither absolute nor "~" or "~/…"; trailing slashes removed except
// for "/" itself.
QString uploadFolderOf(const QString &setting);

// A name that needs no care in a shell and does not collide: the file's name reduced to ASCII
// letters, digits, ".", "_" and "-", a dash and six random characters, and its lower-cased
// extension of at most ten characters.
QString safeUploadName(const QString &localPath);

// Folders from which a paste never uploads: the user's keys and secret stores and the app's own
// folders. `home` is the user's home folder (empty when unknown).
QStringList pasteForbiddenFolders(const QString &home);

struct PastedFiles {
    QStringList allowed;
    QStringList refused;
};
// Splits pasted paths into those that may be uploaded and those inside a forbidden folder, by
// their text (any letter case, repeated slashes ignored) and by where their links lead.
PastedFiles checkPastedFiles(const QStringList &paths, const QString &home);

// Texts of the pasted-files question ("detail", "refused") in a language ("es_ES" reads as
// "es"; an unknown one as English), with every "{name}" replaced by its value.
QString pasteFilesText(const QString &language, const QString &key, const QHash<QString, QString> &values = {});

} // namespace appdata
