#include "assist/TldrWords.h"

#include <QSet>

namespace assist::tldr {

QString fold(const QString &text)
{
    static const QString from = QStringLiteral("àáâãäåèéêëìíîïòóôõöùúûüñçœæÿ");
    static const QString to = QStringLiteral("aaaaaaeeeeiiiiooooouuuuncoay");
    QString out = text.toLower();
    for (QChar &c : out) {
        if (c.unicode() <= 127) continue;
        const qsizetype at = from.indexOf(c);
        if (at >= 0) c = to.at(at);
    }
    return out;
}

QStringList words(const QString &text)
{
    const QString folded = fold(text);
    const auto inWord = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.' || u == u'_';
    };
    QStringList out;
    QSet<QString> seen;
    qsizetype i = 0;
    const qsizetype n = folded.size();
    while (i < n) {
        while (i < n && !inWord(folded.at(i))) ++i;
        const qsizetype start = i;
        while (i < n && inWord(folded.at(i))) ++i;
        qsizetype b = start, e = i;
        while (b < e && (folded.at(b) == u'.' || folded.at(b) == u'-')) ++b;
        while (e > b && (folded.at(e - 1) == u'.' || folded.at(e - 1) == u'-')) --e;
        if (e > b) {
            const QString word = folded.mid(b, e - b);
            if (!seen.contains(word)) {
                seen.insert(word);
                out << word;
            }
        }
    }
    return out;
}

} // namespace assist::tldr
