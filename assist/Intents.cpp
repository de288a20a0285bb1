#include "assist/Intents.h"

#include "assist/TldrWords.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace assist {

namespace {

bool hit(const QSet<QString> &words, const QStringList &ordered, const QString &padded, const char *term)
{
    const QString t = QString::fromUtf8(term);
    if (t.contains(QLatin1Char(' '))) return padded.contains(t);
    if (t.startsWith(QLatin1Char('='))) return words.contains(t.mid(1));
    return std::any_of(ordered.begin(), ordered.end(), [&](const QString &w) { return w.startsWith(t); });
}

} // namespace

QStringList Intent::commandsFor(const QString &system) const
{
    const auto listOf = [this](const QString &key) -> const std::vector<const char *> * {
        for (const auto &[k, list] : commands)
            if (key == QLatin1String(k)) return &list;
        return nullptr;
    };
    const auto toList = [](const std::vector<const char *> &list) {
        QStringList out;
        for (const char *c : list) out << QString::fromUtf8(c);
        return out;
    };
    if (const auto *own = listOf(system)) return toList(*own);
    static const QSet<QString> linuxFamilies{"debian", "rhel", "alpine", "arch", "suse"};
    if (linuxFamilies.contains(system))
        if (const auto *linux = listOf(QStringLiteral("linux"))) return toList(*linux);
    if (system == QLatin1String("windows")) return {};
    if (const auto *any = listOf(QStringLiteral("*"))) return toList(*any);
    return {};
}

QString Intent::text(const QString &language) const
{
    if (language == QLatin1String("it")) return QString::fromUtf8(texts[1]);
    if (language == QLatin1String("fr")) return QString::fromUtf8(texts[2]);
    if (language == QLatin1String("es")) return QString::fromUtf8(texts[3]);
    return QString::fromUtf8(texts[0]);
}

std::vector<IntentMatch> matchIntents(const QString &request)
{
    const QStringList ordered = tldr::words(tldr::fold(request));
    const QSet<QString> words(ordered.begin(), ordered.end());
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    const QString padded = QLatin1Char(' ') + tldr::fold(request).toLower().replace(others, QStringLiteral(" ")) +
        QLatin1Char(' ');
    std::vector<IntentMatch> out;
    for (const Intent &intent : intents()) {
        if (std::any_of(intent.unless.begin(), intent.unless.end(),
                        [&](const char *term) { return hit(words, ordered, padded, term); }))
            continue;
        const bool all = std::all_of(intent.groups.begin(), intent.groups.end(), [&](const auto &group) {
            return std::any_of(group.begin(), group.end(),
                               [&](const char *term) { return hit(words, ordered, padded, term); });
        });
        if (all) out.push_back({&intent, double(intent.groups.size()) + intent.weight});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const IntentMatch &a, const IntentMatch &b) { return a.score > b.score; });
    return out;
}

QString intentSystem(const std::optional<vault::ServerOs> &os)
{
    if (!os) return QStringLiteral("debian");
    if (os->family == QLatin1String("macos")) return QStringLiteral("macos");
    if (os->family == QLatin1String("windows")) return QStringLiteral("windows");
    if (os->family != QLatin1String("linux")) return QStringLiteral("bsd");
    const QString pm = os->pm.toLower();
    const QString id = os->id.toLower();
    if (pm == QLatin1String("apk") || id == QLatin1String("alpine")) return QStringLiteral("alpine");
    static const QSet<QString> redHat{"rhel", "centos", "fedora", "rocky", "almalinux", "ol", "amzn"};
    if (pm == QLatin1String("dnf") || pm == QLatin1String("yum") || redHat.contains(id)) return QStringLiteral("rhel");
    if (pm == QLatin1String("pacman") || id == QLatin1String("arch") || id == QLatin1String("manjaro"))
        return QStringLiteral("arch");
    if (pm == QLatin1String("zypper") || id.startsWith(QLatin1String("opensuse")) || id == QLatin1String("sles"))
        return QStringLiteral("suse");
    return QStringLiteral("debian");
}

std::optional<QString> nameAfter(const QString &request, const QStringList &stems)
{
    static const QSet<QString> fillers{"il",      "lo",       "la",       "i",         "gli",     "le",     "un",
                                       "uno",     "una",      "the",      "a",         "an",      "les",    "une",
                                       "el",      "los",      "las",      "del",       "di",      "de",     "of",
                                       "service", "servizio", "servicio", "pacchetto", "package", "paquet", "paquete",
                                       "porta",   "port",     "puerto",   "demone",    "daemon"};
    static const QRegularExpression splitter(QStringLiteral("[\\s,;:!?\"]+"));
    static const QRegularExpression dots(QStringLiteral("[.]+$"));
    static const QRegularExpression name(QStringLiteral("^[a-z0-9][a-z0-9@._+-]{0,63}$"));
    const QStringList words = request.toLower().split(splitter, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (!std::any_of(stems.begin(), stems.end(), [&](const QString &s) { return words[i].startsWith(s); }))
            continue;
        for (qsizetype j = i + 1; j < words.size() && j <= i + 3; ++j) {
            QString word = words[j];
            word.remove(dots);
            if (fillers.contains(word)) continue;
            if (name.match(word).hasMatch()) return word;
            break;
        }
    }
    return std::nullopt;
}

QString fillPlaceholders(const QString &command, const QString &request)
{
    QString out = command;
    const auto fill = [&](const char *placeholder, const QStringList &stems, bool digits) {
        const QString p = QLatin1String(placeholder);
        if (!out.contains(p)) return;
        const auto found = nameAfter(request, stems);
        if (!found) return;
        static const QRegularExpression port(QStringLiteral("^\\d{1,5}$"));
        if (digits && !port.match(*found).hasMatch()) return;
        out.replace(p, *found);
    };
    fill("<service>", {"servizi", "servic", "demon", "daemon"}, false);
    fill("<package>",
         {"install", "instal", "pacchett", "package", "paquet", "rimuov", "disinstall", "uninstall", "remove",
          "desinstal", "supprim"},
         false);
    fill("<port>", {"port", "puert"}, true);
    return out;
}

} // namespace assist
