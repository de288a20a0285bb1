#include "data/ShellQuote.h"

#include <QRegularExpression>

namespace appdata {

namespace {

bool needsEscapes(char32_t c)
{
    return c < 32 || (c >= 127 && c <= 159) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

} // namespace

QString ShellQuote::quote(const QString &text, Mode mode)
{
    if (text.isEmpty()) return QStringLiteral("''");
    const QList<uint> codes = text.toUcs4();
    if (std::any_of(codes.begin(), codes.end(), [](uint c) { return needsEscapes(c); })) {
        QString out = QStringLiteral("$'");
        for (const uint c : codes) {
            switch (c) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\'':
                out += QStringLiteral("\\'");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            default:
                if (needsEscapes(c)) {
                    const QByteArray bytes = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1).toUtf8();
                    for (const char byte : bytes)
                        out += QStringLiteral("\\x%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
                } else {
                    out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
                }
            }
        }
        return out + QLatin1Char('\'');
    }
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@%+,=-]+$"));
    if (mode == Mode::whenNeeded && plain.match(text).hasMatch() && !text.startsWith(QLatin1Char('-')) &&
        !text.startsWith(QLatin1Char('=')) && !text.startsWith(QLatin1Char('%')))
        return text;
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

} // namespace appdata
