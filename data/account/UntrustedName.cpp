#include "data/account/UntrustedName.h"

#include <QStringList>

namespace account {

namespace {

bool untrustedInvisible(char32_t c)
{
    // Format characters (Cf: bidi controls, zero-width joiners, the BOM) and the invisible ones
    // Unicode leaves out of Cf: the Hangul and Braille blanks and the variation selectors.
    if (QChar::category(c) == QChar::Other_Format) return true;
    return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x2800 || c == 0x034F ||
        (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool untrustedQuote(char32_t c)
{
    return c == U'"' || c == 0x201C || c == 0x201D || c == 0x201E || c == 0x201F || c == 0x00AB || c == 0x00BB ||
        c == 0x2033 || c == 0x2036 || c == 0x275D || c == 0x275E || c == 0x301D || c == 0x301E || c == 0x301F ||
        c == 0xFF02;
}

// Visible characters only, white space runs one blank, trimmed; quotes made apostrophes.
QString untrustedCleaned(const QString &text, bool quotesToApostrophe)
{
    QString out;
    bool blank = false;
    for (const char32_t c : text.toUcs4()) {
        if (untrustedInvisible(c)) continue;
        if (QChar::isSpace(c)) {
            blank = !out.isEmpty();
            continue;
        }
        if (QChar::category(c) == QChar::Other_Control) continue;
        if (blank) out += QLatin1Char(' ');
        blank = false;
        if (quotesToApostrophe && untrustedQuote(c)) out += QLatin1Char('\'');
        else out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString untrustedCut(const QString &text, int max)
{
    const QList<uint> points = text.toUcs4();
    if (points.size() <= max) return text;
    QString kept = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), max);
    while (kept.endsWith(QLatin1Char(' '))) kept.chop(1);
    return kept + QStringLiteral("...");
}

} // namespace

QString untrustedName(const QString &text, int max)
{
    const QString clean = untrustedCut(untrustedCleaned(text, true), max);
    return QStringLiteral("\u201C") + (clean.isEmpty() ? QStringLiteral("?") : clean) + QStringLiteral("\u201D");
}

QString untrustedText(const QString &text, int max) { return untrustedCut(untrustedCleaned(text, true), max); }

QString withoutHidden(const QString &text)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (untrustedInvisible(c)) continue;
        if (QChar::category(c) == QChar::Other_Control) out += QLatin1Char(' ');
        else out += QString::fromUcs4(&c, 1);
    }
    return out.trimmed();
}

} // namespace account
