#include "data/editor/TextDocument.h"

#include "data/editor/EditorTexts.h"

#include <QSet>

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

} // namespace editor
