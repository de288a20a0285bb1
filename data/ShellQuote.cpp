#include "data/ShellQuote.h"

#include <optional>

namespace appdata {

namespace {

// C0 and C1 controls, DEL, zero-width and direction marks, line and paragraph separators,
// embedding and isolate controls, the byte-order mark.
bool needsEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// One UTF-8 sequence at `at`: its code point and length, or none for a byte that starts no
// valid sequence (overlong forms, surrogates and values past U+10FFFF are not valid).
std::optional<std::pair<char32_t, int>> decodeAt(const QByteArray &s, qsizetype at)
{
    const auto b = [&](qsizetype i) { return uchar(s[i]); };
    const uchar lead = b(at);
    if (lead < 0x80) return std::pair{char32_t(lead), 1};
    int length = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07;
    else return std::nullopt;
    if (at + length > s.size()) return std::nullopt;
    for (int i = 1; i < length; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b(at + i) & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return std::pair{c, length};
}

bool plainByte(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        QByteArrayView("_./:@%+,=-").contains(char(c));
}

void octal(QByteArray &out, uchar byte)
{
    out += '\\';
    out += char('0' + ((byte >> 6) & 7));
    out += char('0' + ((byte >> 3) & 7));
    out += char('0' + (byte & 7));
}

// The word as printf's output: the format holds no quote, and every backslash in it starts an
// octal escape, which fish's single quotes leave alone as the POSIX shells do. "!" is escaped too
// because interactive bash and zsh expand history inside the double quotes, and a leading "-" so
// that printf does not read the format as an option.
QByteArray printfForm(const QByteArray &s)
{
    QByteArray out = "\"$(printf '";
    for (qsizetype at = 0; at < s.size();) {
        const auto unit = decodeAt(s, at);
        const int length = unit ? unit->second : 1;
        if (!unit || needsEscape(unit->first)) {
            for (int i = 0; i < length; ++i) octal(out, uchar(s[at + i]));
        } else if (unit->first == '\\' || unit->first == '\'' || unit->first == '!' ||
                   (at == 0 && unit->first == '-')) {
            octal(out, uchar(s[at]));
        } else if (unit->first == '%') {
            out += "%%";
        } else {
            out += s.mid(at, length);
        }
        at += length;
    }
    out += "')\"";
    if (s.endsWith('\n') || s.contains('\0')) out += ')';
    return out;
}

bool needsPrintf(const QByteArray &s)
{
    for (qsizetype at = 0; at < s.size();) {
        const auto unit = decodeAt(s, at);
        if (!unit || needsEscape(unit->first)) return true;
        at += unit->second;
    }
    return false;
}

} // namespace

QByteArray shellQuoteBytes(const QByteArray &s, bool always)
{
    if (s.isEmpty()) return "''";
    if (needsPrintf(s)) return printfForm(s);
    const bool plain = std::all_of(s.begin(), s.end(), [](char c) { return plainByte(uchar(c)); });
    const bool optionLike = s.startsWith('-') || s.startsWith('=') || s.startsWith('%');
    if (!always && plain && !optionLike) return s;
    QByteArray out = "'";
    for (const char c : s) {
        if (c == '\'') out += "'\\''";
        else if (c == '\\') out += "'\\\\'";
        else out += c;
    }
    return out + '\'';
}

QByteArray pathBytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x10FF80 && c <= 0x10FFFF) out += char(c - 0x10FF00);
        else out += QString::fromUcs4(&c, 1).toUtf8();
    }
    return out;
}

QString shellQuote(const QString &text, bool always)
{
    return QString::fromUtf8(shellQuoteBytes(pathBytes(text), always));
}

QByteArray shellPathBytes(const QByteArray &path, bool always)
{
    return shellQuoteBytes(path.startsWith('-') ? "./" + path : path, always);
}

QString shellPath(const QString &path, bool always) { return QString::fromUtf8(shellPathBytes(path.toUtf8(), always)); }

QString shellPaths(const QStringList &paths)
{
    QStringList words;
    words.reserve(paths.size());
    for (const QString &path : paths) words << shellPath(path);
    return words.join(QLatin1Char(' '));
}

QString cdLine(const QString &path) { return QStringLiteral("cd ") + shellPath(path); }

} // namespace appdata
