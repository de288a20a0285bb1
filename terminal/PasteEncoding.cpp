#include "terminal/PasteEncoding.h"

#include <QRegularExpression>

namespace terminal {

QString encodePaste(const QString &text, bool bracketed)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    if (!bracketed) return lines;
    static const QString ends[] = {QStringLiteral("\x1b[201~"), QString(QChar(0x9B)) + QStringLiteral("201~")};
    QString rebuilt;
    rebuilt.reserve(lines.size());
    for (QChar unit : lines) {
        rebuilt.append(unit);
        for (const QString &end : ends)
            if (rebuilt.endsWith(end)) rebuilt.chop(end.size());
    }
    return QStringLiteral("\x1b[200~") + rebuilt + QStringLiteral("\x1b[201~");
}

QString snippetText(const QString &text)
{
    static const QRegularExpression trailing(QStringLiteral("[\\r\\n]+$"));
    return QString(text).remove(trailing);
}

} // namespace terminal
