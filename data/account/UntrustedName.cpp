#include "data/account/UntrustedName.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace account {

namespace {

bool untrustedControl(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool untrustedInvisible(char32_t c)
{
    // Zero-width, bidi and other format characters, fillers that show nothing, variation
    // selectors, tags and lone surrogates; all of Cf besides, and the Braille blank.
    if (c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
        c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
        c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) ||
        (c >= 0xE0000 && c <= 0xE0FFF) || (c >= 0xD800 && c <= 0xDFFF))
        return true;
    return QChar::category(c) == QChar::Other_Format || c == 0x2800;
}

bool untrustedSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
        c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool untrustedQuote(char32_t c)
{
    return c == U'"' || c == 0x201C || c == 0x201D || c == 0x201E || c == 0x201F || c == 0x00AB || c == 0x00BB ||
        c == 0x2033 || c == 0x2036 || c == 0x275D || c == 0x275E || c == 0x301D || c == 0x301E || c == 0x301F ||
        c == 0xFF02;
}

// The code points of a text: a surrogate pair is one, a lone surrogate one of its own (toUcs4
// would make it U+FFFD, which shows).
std::vector<char32_t> codePoints(const QString &text)
{
    std::vector<char32_t> points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            points.push_back(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

// Visible characters only, white space runs one blank, trimmed; quotes made apostrophes.
std::vector<char32_t> untrustedCleaned(const QString &text)
{
    std::vector<char32_t> out;
    bool blank = false;
    for (const char32_t c : codePoints(text)) {
        if (untrustedInvisible(c)) continue;
        if (untrustedSpace(c)) {
            blank = !out.empty();
            continue;
        }
        if (untrustedControl(c)) continue;
        if (blank) out.push_back(U' ');
        blank = false;
        out.push_back(untrustedQuote(c) ? U'\'' : c);
    }
    return out;
}

QString untrustedCut(std::vector<char32_t> points, int max)
{
    const bool longer = points.size() > size_t(std::max(max, 0));
    if (longer) {
        points.resize(size_t(std::max(max, 0)));
        while (!points.empty() && points.back() == U' ') points.pop_back();
    }
    QString text = QString::fromUcs4(points.data(), qsizetype(points.size()));
    if (longer) text += QStringLiteral("...");
    return text;
}

} // namespace

QString untrustedName(const QString &text, int max)
{
    const QString clean = untrustedCut(untrustedCleaned(text), max);
    return QStringLiteral("\u201C") + (clean.isEmpty() ? QStringLiteral("?") : clean) + QStringLiteral("\u201D");
}

QString untrustedText(const QString &text, int max)
{
    if (withoutHidden(text).isEmpty()) return {};
    return untrustedCut(untrustedCleaned(text), max);
}

QString withoutHidden(const QString &text)
{
    std::vector<char32_t> out;
    for (const char32_t c : codePoints(text)) {
        if (untrustedControl(c)) out.push_back(U' ');
        else if (!untrustedInvisible(c)) out.push_back(c);
    }
    return QString::fromUcs4(out.data(), qsizetype(out.size())).trimmed();
}

} // namespace account
