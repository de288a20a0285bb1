#include "data/stats/StatsReading.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>

namespace stats::reading {

QStringList words(const QString &text)
{
    QStringList out;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        while (i < size && text.at(i).isSpace()) ++i;
        const qsizetype start = i;
        while (i < size && !text.at(i).isSpace()) ++i;
        if (i > start) out.append(text.mid(start, i - start));
    }
    return out;
}

std::optional<int64_t> toInt(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return int64_t(value);
}

std::optional<int64_t> toInt(const QString *text)
{
    if (!text) return std::nullopt;
    return toInt(*text);
}

std::optional<double> toDouble(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> toNumber(const QString *text)
{
    if (!text) return std::nullopt;
    return toDouble(*text);
}

Ordered<QString> keyed(const QStringList *lines)
{
    Ordered<QString> out;
    if (!lines) return out;
    for (const QString &line : *lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0) continue;
        out.set(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return out;
}

std::optional<QString> tidyCpu(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    static const QRegularExpression marks(QStringLiteral("\\((R|TM|tm)\\)"));
    static const QRegularExpression cpuWord(QStringLiteral("\\s+CPU\\b"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString tidy = *text;
    tidy.remove(marks);
    tidy.remove(cpuWord);
    tidy.replace(spaces, QStringLiteral(" "));
    tidy = tidy.trimmed();
    if (tidy.isEmpty()) return std::nullopt;
    return tidy;
}

bool skipAddress(const QString &interface, const QString &address)
{
    return interface == QLatin1String("lo") || interface == QLatin1String("lo0") || address.isEmpty() ||
        address.startsWith(QLatin1String("127.")) || address == QLatin1String("::1") ||
        address.startsWith(QLatin1String("fe80"), Qt::CaseInsensitive);
}

std::optional<StatsOs> statsOsOf(const QString *name)
{
    if (!name) return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed == QLatin1String("Linux")) return StatsOs::Linux;
    if (trimmed == QLatin1String("Darwin")) return StatsOs::Mac;
    if (trimmed == QLatin1String("FreeBSD")) return StatsOs::FreeBsd;
    return std::nullopt;
}

bool statsWindowsUname(const QString &name)
{
    static const QRegularExpression windows(QStringLiteral("^(MINGW|MSYS|CYGWIN|Windows)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return windows.match(name.trimmed()).hasMatch();
}

QString systemName(const QString &name)
{
    if (name == QLatin1String("SunOS")) return QStringLiteral("Solaris");
    if (statsWindowsUname(name)) return QStringLiteral("Windows");
    return name;
}

const QStringList *section(const StatsSectionMap &sections, const char *name)
{
    return sections.find(QLatin1String(name));
}

const QString *firstLine(const StatsSectionMap &sections, const char *name)
{
    const QStringList *lines = section(sections, name);
    if (!lines || lines->isEmpty()) return nullptr;
    return &lines->front();
}

int64_t mul(int64_t a, int64_t b)
{
    int64_t out = 0;
    if (!__builtin_mul_overflow(a, b, &out)) return out;
    return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

int64_t add(int64_t a, int64_t b)
{
    int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b < 0 ? INT64_MIN : INT64_MAX;
}

int64_t sub(int64_t a, int64_t b)
{
    int64_t out = 0;
    if (!__builtin_sub_overflow(a, b, &out)) return out;
    return b > 0 ? INT64_MIN : INT64_MAX;
}

QString joinFrom(const QStringList &words, qsizetype from)
{
    QString out;
    for (qsizetype i = from; i < words.size(); ++i) {
        if (i > from) out += QLatin1Char(' ');
        out += words.at(i);
    }
    return out;
}

} // namespace stats::reading
