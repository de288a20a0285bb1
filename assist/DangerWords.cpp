#include "assist/DangerWords.h"

#include <QRegularExpression>

#include <algorithm>

namespace assist::danger {

QSet<QString> flags(const QStringList &words)
{
    QSet<QString> out;
    for (const QString &w : words) {
        if (w == QLatin1String("--")) break;
        if (w.startsWith(QLatin1String("--"))) {
            const qsizetype eq = w.indexOf(u'=');
            out.insert(w.mid(2, eq < 0 ? -1 : eq - 2));
        } else if (w.startsWith(u'-') && w.size() >= 2) {
            for (qsizetype i = 1; i < w.size(); ++i) out.insert(QString(w.at(i)));
        }
    }
    return out;
}

QStringList operands(const QStringList &words)
{
    QStringList out;
    bool rest = false;
    for (const QString &w : words) {
        if (rest) {
            out << w;
        } else if (w == QLatin1String("--")) {
            rest = true;
        } else if (!w.startsWith(u'-') || w == QLatin1String("-")) {
            out << w;
        }
    }
    return out;
}

std::optional<ClusterValue> valueInCluster(const QString &word, const Options &withValue)
{
    if (!word.startsWith(u'-') || word.startsWith(QLatin1String("--")) || word.size() < 3) return std::nullopt;
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QString option = QLatin1Char('-') + word.at(i);
        if (!withValue.contains(option)) continue;
        if (i + 1 >= word.size()) return ClusterValue{option, std::nullopt};
        return ClusterValue{option, word.mid(i + 1)};
    }
    return std::nullopt;
}

bool takesValue(const QString &word, const Options &withValue)
{
    if (withValue.contains(word)) return true;
    const auto cluster = valueInCluster(word, withValue);
    return cluster && !cluster->rest;
}

QStringList operandsSkipping(const QStringList &words, const Options &withValue)
{
    QStringList out;
    for (qsizetype i = 0; i < words.size();) {
        const QString &w = words.at(i);
        if (w == QLatin1String("--")) {
            out += words.mid(i + 1);
            break;
        }
        if (!w.startsWith(u'-') || w == QLatin1String("-")) {
            out << w;
            ++i;
        } else {
            i += takesValue(w, withValue) ? 2 : 1;
        }
    }
    return out;
}

bool broad(const QString &path)
{
    QString p = path;
    while (p.endsWith(u'/')) p.chop(1);
    static const QStringList whole = {"", "/", "~", ".", "..", "*", "/*", "~/*", "./*", "$HOME"};
    if (whole.contains(p)) return true;
    if (p.startsWith(u'$') || p.contains(QLatin1String("${"))) return true;
    static const QRegularExpression system(QStringLiteral(
        "^/(bin|boot|dev|etc|home|lib|lib64|opt|proc|root|run|sbin|srv|sys|usr|var|Users|System|Library|Applications|private)(/\\*?)?$"));
    return system.match(p).hasMatch();
}

bool glob(const QString &word) { return word.contains(u'*') || word.contains(u'?'); }

bool loginFile(const QString &path)
{
    static const QRegularExpression login(QStringLiteral(
        "(^|/)(authorized_keys2?|\\.(bash_profile|bashrc|bash_login|profile|zshrc|zprofile|zshenv|zlogin|kshrc|cshrc|"
        "tcshrc|login)|sudoers(\\.d/.*)?|passwd|shadow|group|crontab|rc\\.local)$|^/etc/(cron\\.|profile\\.d/|systemd/|"
        "init\\.d/)|/\\.config/(fish/config\\.fish|autostart/)"));
    return login.match(path).hasMatch();
}

const QRegularExpression &sql()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(drop\\s+(table|database|schema|index|view|user)|truncate(\\s+table)?\\s+\\w|"
                       "delete\\s+from\\s+\\w+\\s*(;|$|\"|'))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &wipe()
{
    static const QRegularExpression pattern(QStringLiteral("\\bflush(all|db)\\b|\\.dropDatabase\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool matches(const QRegularExpression &pattern, const QString &text) { return pattern.match(text).hasMatch(); }

bool oneOf(const QString &word, std::initializer_list<const char *> set)
{
    // The first character settles most comparisons before the literal's length is taken.
    const char16_t head = word.isEmpty() ? u'\0' : word.front().unicode();
    return std::any_of(set.begin(), set.end(),
                       [&](const char *s) { return char16_t(uchar(s[0])) == head && word == QLatin1String(s); });
}

} // namespace assist::danger
