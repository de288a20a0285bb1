#pragma once

// What the editor decides about files: whether a new name is acceptable in a folder, whether a
// file is text (by name and by content), how its bytes become editable text and back (keeping its
// encoding, byte-order mark and line endings for the next save) and how a mode is spelled. Pure
// functions, shared by the editor and the file screens; the texts that go with them are the
// editor's table ET (EditorTexts.h).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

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

enum class TextEncoding { utf8, latin1 };
// `none`: the text has no line feed at all.
enum class LineEnding { lf, crlf, mixed, none };

// How a file was written, so that a save writes it the same way.
struct TextFormat {
    TextEncoding encoding = TextEncoding::utf8;
    bool bom = false; // the file starts with the UTF-8 byte-order mark
    LineEnding lineEnding = LineEnding::lf;
    bool operator==(const TextFormat &) const = default;
};

struct DecodedText {
    QString text;
    TextFormat format;
};

// The editable text of a file's bytes; none when the file is not text: a binary extension of
// `name` (the last path segment), a zero byte, more than one control byte in twenty, or a
// byte-order mark before bytes that are not UTF-8. Without a mark, bytes that are not UTF-8 are
// read as ISO-8859-1. CR LF line endings become LF when the whole file uses them; a file with
// mixed endings keeps its carriage returns in the text.
std::optional<DecodedText> decodeText(const QByteArray &bytes, const QString &name);

// The bytes to write for `text` in `format`, and the format of the following save (a Latin-1
// file that gained a character beyond U+00FF is written as UTF-8 from then on; a file without a
// line feed that gained one ends its lines with LF).
std::pair<QByteArray, TextFormat> encodeText(const QString &text, const TextFormat &format);

// The nine permission bits as "rwxr-x---", owner first; higher bits are ignored.
QString modeText(uint32_t mode);

} // namespace editor
