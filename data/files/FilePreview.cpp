#include "data/files/FilePreview.h"

#include <QSet>

namespace files::file_preview {

namespace {

const QSet<QString> &systemKinds()
{
    static const QSet<QString> kinds = {
        QStringLiteral("png"),  QStringLiteral("jpg"),   QStringLiteral("jpeg"),    QStringLiteral("gif"),
        QStringLiteral("heic"), QStringLiteral("heif"),  QStringLiteral("webp"),    QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("bmp"),   QStringLiteral("ico"),     QStringLiteral("svg"),
        QStringLiteral("pdf"),  QStringLiteral("rtf"),   QStringLiteral("csv"),     QStringLiteral("doc"),
        QStringLiteral("docx"), QStringLiteral("xls"),   QStringLiteral("xlsx"),    QStringLiteral("ppt"),
        QStringLiteral("pptx"), QStringLiteral("pages"), QStringLiteral("numbers"), QStringLiteral("key"),
        QStringLiteral("usdz"), QStringLiteral("mp3"),   QStringLiteral("m4a"),     QStringLiteral("aac"),
        QStringLiteral("wav"),  QStringLiteral("aif"),   QStringLiteral("aiff"),    QStringLiteral("caf"),
        QStringLiteral("flac"), QStringLiteral("mp4"),   QStringLiteral("m4v"),     QStringLiteral("mov"),
        QStringLiteral("3gp"),
    };
    return kinds;
}

const QSet<QString> &textKinds()
{
    static const QSet<QString> kinds = {
        QStringLiteral("txt"),  QStringLiteral("log"),  QStringLiteral("md"),   QStringLiteral("json"),
        QStringLiteral("xml"),  QStringLiteral("yaml"), QStringLiteral("yml"),  QStringLiteral("conf"),
        QStringLiteral("cfg"),  QStringLiteral("ini"),  QStringLiteral("sh"),   QStringLiteral("py"),
        QStringLiteral("js"),   QStringLiteral("ts"),   QStringLiteral("html"), QStringLiteral("css"),
        QStringLiteral("toml"),
    };
    return kinds;
}

} // namespace

QString nameExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

bool canPreviewName(const QString &name)
{
    const QString extension = nameExtension(name);
    return systemKinds().contains(extension) || textKinds().contains(extension);
}

bool previewsOnTap(const QString &name) { return systemKinds().contains(nameExtension(name)); }

Previewer &previewLocalFile()
{
    static Previewer previewer = [](QString) -> QCoro::Task<bool> { co_return false; };
    return previewer;
}

} // namespace files::file_preview
