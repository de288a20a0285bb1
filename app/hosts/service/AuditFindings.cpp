#include "app/hosts/service/AuditFindings.h"

#include "data/ServerText.h"
#include "data/agents/DT.h"

#include <algorithm>

namespace hosts {

QString auditTitle(const agents::DT &texts, const wire::AuditItem &item)
{
    const auto title = item.titleKey.empty()
        ? std::nullopt
        : texts.get(QStringLiteral("audit.title.") + QString::fromStdString(item.titleKey),
                    {{QStringLiteral("v"), shownServerText(QString::fromStdString(item.value), 120)}});
    return title.value_or(shownServerText(QString::fromStdString(item.title), 300));
}

QString auditExplanation(const agents::DT &texts, const wire::AuditItem &item)
{
    return texts.auditExplanation(item.textKeys, shownServerText(QString::fromStdString(item.explanation), 2000));
}

std::vector<wire::AuditItem> sortedFindings(std::vector<wire::AuditItem> items)
{
    // Severities other than 1 and 2 are information, ranked below both.
    const auto rank = [](const wire::AuditItem &item) { return item.severity == 2 ? 2 : item.severity == 1 ? 1 : 0; };
    std::stable_sort(items.begin(), items.end(),
                     [&](const wire::AuditItem &a, const wire::AuditItem &b) { return rank(a) > rank(b); });
    return items;
}

QString shownServerText(const QString &text, int limit)
{
    QString shown = appdata::shownFromServer(text).trimmed();
    if (shown.size() > limit) shown = shown.left(limit - 1) + QChar(0x2026);
    return shown;
}

} // namespace hosts
