#pragma once

// What the editor decides about files by name alone: whether a new name is acceptable in a folder
// and whether a name marks a file that is not text. Pure functions, shared by the editor and the
// file screens; the texts that go with them are the editor's table ET (EditorTexts.h).

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace editor {

// Why a name cannot be given to a new or renamed file, in the order they are tested.
enum class NameProblem { empty, slash, dots, exists };

// The problem of a name, trimmed of white space, among the names a folder already holds (compared
// exactly, case included); none when it may be used.
std::optional<NameProblem> checkNewName(const QString &name, std::span<const QString> taken);
std::optional<NameProblem> checkNewName(const QString &name, const QStringList &taken);

// True when the text after the name's last "." (not its first character), lower-cased, is one of
// the editor's binary extensions: pictures, sound, video, archives, packages, documents,
// executables and libraries, databases, key stores and fonts. Such files are not opened as text.
bool hasBinaryExtension(const QString &name);

// The editor's message for a name problem in a language ("{name}" filled with the trimmed name).
QString nameProblemText(const QString &language, NameProblem problem, const QString &name);

} // namespace editor
