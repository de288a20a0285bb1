#include "data/files/PickedFile.h"

#include <QFile>
#include <QStringDecoder>

namespace files {

PickedFile readPickedFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw PickedFileError(file.errorString().toStdString());
    // Read one byte past the limit rather than trusting the size: the file may be growing.
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) throw PickedFileError(file.errorString().toStdString());
    if (bytes.size() > limit) throw PickedFileError("too large");
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) throw PickedFileError("not UTF-8 text");
    return {path.section(QLatin1Char('/'), -1), std::move(text)};
}

} // namespace files
