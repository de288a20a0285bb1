#include "app/containers/view/ContainerFacts.h"

#include "data/containers/DockerResourceLists.h"

#include <QLocale>

namespace containers {

QString restartPolicyLabel(const Ct &texts, const QString &policy)
{
    const qsizetype colon = policy.indexOf(QLatin1Char(':'));
    const QString base = colon < 0 ? policy : policy.left(colon);
    const QString suffix = colon < 0
        ? QString()
        : QStringLiteral(" (") + policy.mid(policy.lastIndexOf(QLatin1Char(':')) + 1) + QLatin1Char(')');
    if (base.isEmpty() || base == QLatin1String("no")) return texts.t(QStringLiteral("never"));
    if (base == QLatin1String("always")) return texts.t(QStringLiteral("always"));
    if (base == QLatin1String("unless-stopped")) return texts.t(QStringLiteral("unlessStopped"));
    if (base == QLatin1String("on-failure")) return texts.t(QStringLiteral("onFailure")) + suffix;
    return policy;
}

QString createdLabel(const QString &language, const QDateTime &time)
{
    const QLocale locale(language);
    // The abbreviated month in the order each language writes a date.
    const QString date = locale.language() == QLocale::English ? QStringLiteral("MMM d, yyyy")
                                                               : QStringLiteral("d MMM yyyy");
    return locale.toString(time, date + QStringLiteral(" HH:mm"));
}

QString cpuLabel(const ContainerStats &stats)
{
    return QString::number(stats.cpu, 'f', stats.cpu < 10 ? 1 : 0) + QLatin1Char('%');
}

QString memoryLabel(const ContainerStats &stats)
{
    if (!stats.memUsage) return QStringLiteral("-");
    if (stats.memLimit && *stats.memLimit > 0)
        return formatSize(*stats.memUsage) + QStringLiteral(" / ") + formatSize(*stats.memLimit);
    return formatSize(*stats.memUsage);
}

EnvLine envLine(const QString &entry, bool showValues)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    EnvLine out;
    out.name = eq < 0 ? entry : entry.left(eq);
    const QString value = eq < 0 ? QString() : entry.mid(eq + 1);
    if (showValues || value.isEmpty()) {
        out.rest = QLatin1Char('=') + value;
    } else {
        out.rest = QStringLiteral("=••••••");
        out.masked = true;
    }
    return out;
}

} // namespace containers
