#include "data/editor/TextDocument.h"

#include "l10n/EditorTexts.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace editor {

namespace {

const QSet<QString> &binaryExtensions()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *e :
             {"png", "jpg", "jpeg",  "gif", "webp",     "heic",  "bmp",   "tiff", "ico",  "icns", "psd",    "mp3",
              "mp4", "mov", "mkv",   "avi", "webm",     "wav",   "flac",  "aac",  "ogg",  "m4a",  "zip",    "gz",
              "tgz", "bz2", "xz",    "zst", "7z",       "rar",   "tar",   "deb",  "rpm",  "apk",  "ipa",    "dmg",
              "iso", "img", "pdf",   "doc", "docx",     "xls",   "xlsx",  "ppt",  "pptx", "odt",  "ods",    "exe",
              "dll", "so",  "dylib", "o",   "a",        "class", "jar",   "pyc",  "wasm", "bin",  "sqlite", "sqlite3",
              "db",  "p12", "pfx",   "der", "keystore", "woff",  "woff2", "ttf",  "otf"})
            s.insert(QString::fromLatin1(e));
        return s;
    }();
    return set;
}

} // namespace

std::optional<NameProblem> checkNewName(const QString &name, std::span<const QString> taken)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return NameProblem::empty;
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QChar(0))) return NameProblem::slash;
    if (trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) return NameProblem::dots;
    for (const QString &other : taken)
        if (other == trimmed) return NameProblem::exists;
    return std::nullopt;
}

std::optional<NameProblem> checkNewName(const QString &name, const QStringList &taken)
{
    return checkNewName(name, std::span<const QString>(taken.constData(), size_t(taken.size())));
}

bool hasBinaryExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return false;
    return binaryExtensions().contains(name.mid(dot + 1).toLower());
}

QString nameProblemText(const QString &language, NameProblem problem, const QString &name)
{
    const ET texts(language);
    switch (problem) {
    case NameProblem::empty:
        return texts.t(QStringLiteral("nameEmpty"));
    case NameProblem::slash:
        return texts.t(QStringLiteral("nameSlash"));
    case NameProblem::dots:
        return texts.t(QStringLiteral("nameDots"));
    case NameProblem::exists:
        return texts.t(QStringLiteral("nameExists"), {{QStringLiteral("name"), name.trimmed()}});
    }
    return {};
}

std::optional<DecodedText> decodeText(const QByteArray &bytes, const QString &name)
{
    if (hasBinaryExtension(name) || bytes.contains('\0')) return std::nullopt;
    QByteArrayView rest(bytes);
    TextFormat format;
    if (rest.size() >= 3 && rest.startsWith("\xEF\xBB\xBF")) {
        rest = rest.sliced(3);
        format.bom = true;
    }
    qsizetype controls = 0;
    for (const char c : rest) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 && b != 9 && b != 10 && b != 12 && b != 13 && b != 27) ++controls;
    }
    if (!rest.isEmpty() && controls * 20 > rest.size()) return std::nullopt;

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(rest);
    if (utf8.hasError()) {
        if (format.bom) return std::nullopt;
        text = QString::fromLatin1(rest);
        format.encoding = TextEncoding::latin1;
    }
    const qsizetype feeds = text.count(QLatin1Char('\n'));
    const qsizetype pairs = text.count(QLatin1String("\r\n"));
    if (feeds == 0) format.lineEnding = LineEnding::none;
    else if (pairs == feeds) format.lineEnding = LineEnding::crlf;
    else if (pairs > 0) format.lineEnding = LineEnding::mixed;
    else format.lineEnding = LineEnding::lf;
    if (format.lineEnding == LineEnding::crlf) text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return DecodedText{std::move(text), format};
}

std::pair<QByteArray, TextFormat> encodeText(const QString &text, const TextFormat &format)
{
    QString out = text;
    if (format.lineEnding == LineEnding::crlf) {
        out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        out.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    }
    TextFormat next = format;
    if (format.encoding == TextEncoding::latin1) {
        const bool fits = std::all_of(out.cbegin(), out.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (!fits) next.encoding = TextEncoding::utf8;
    }
    QByteArray bytes;
    if (next.encoding == TextEncoding::latin1) {
        bytes = out.toLatin1();
    } else {
        if (format.bom) bytes = QByteArray("\xEF\xBB\xBF", 3);
        bytes += out.toUtf8();
    }
    if (next.lineEnding == LineEnding::none && out.contains(QLatin1Char('\n'))) next.lineEnding = LineEnding::lf;
    return {bytes, next};
}

QString modeText(uint32_t mode)
{
    QString out;
    for (int shift = 6; shift >= 0; shift -= 3) {
        const uint32_t bits = (mode >> shift) & 7u;
        out += QLatin1Char(bits & 4u ? 'r' : '-');
        out += QLatin1Char(bits & 2u ? 'w' : '-');
        out += QLatin1Char(bits & 1u ? 'x' : '-');
    }
    return out;
}

} // namespace editor
