#include "data/teams/WorkgroupLines.h"

#include "data/teams/WorkgroupTexts.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Workgroup.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace teams {

QString windowsJson(const std::vector<vault::SavedWindow> &windows)
{
    vault::Json list = vault::Json::array();
    const auto same = [](const QString &hostId) -> std::optional<QString> { return hostId; };
    for (const vault::SavedWindow &window : windows) list.push_back(window.toJson(same));
    return QString::fromStdString(list.dump());
}

vault::ItemList<vault::Host> hostsInside(const vault::AppData &data, const QStringList &hostIds,
                                         const QStringList &groupIds)
{
    vault::ItemList<vault::Host> out;
    QSet<const vault::Host *> taken;
    const auto add = [&](const std::shared_ptr<vault::Host> &host) {
        if (taken.contains(host.get())) return;
        taken.insert(host.get());
        out.push_back(host);
    };
    const QSet<QString> wanted(hostIds.begin(), hostIds.end());
    for (const auto &host : data.hosts)
        if (wanted.contains(host->id)) add(host);
    QSet<QString> visited;
    std::function<void(const QString &)> visit = [&](const QString &groupId) {
        if (visited.contains(groupId)) return;
        visited.insert(groupId);
        for (const auto &host : data.hosts)
            if (host->groupId == groupId) add(host);
        for (const auto &group : data.groups)
            if (group->parentId == groupId) visit(group->id);
    };
    for (const QString &groupId : groupIds) visit(groupId);
    return out;
}

QHash<QString, QString> hostTitles(const vault::AppData &data)
{
    QHash<QString, QString> titles;
    for (const auto &host : data.hosts) titles.insert(host->id, host->title());
    return titles;
}

QString serversLine(const vault::WorkgroupCheck &check, const WorkgroupTexts &texts)
{
    const int live = int(check.found.size());
    const int missing = int(check.trashed.size()) + check.missing;
    if (missing > 0)
        return texts.t("serversMissing",
                       {{QStringLiteral("n"), QString::number(live)}, {QStringLiteral("m"), QString::number(missing)}});
    return texts.count("servers", live);
}

QString panesLine(const vault::Workgroup &workgroup, const WorkgroupTexts &texts)
{
    int panes = 0, tabs = 0;
    for (const vault::SavedWindow &window : workgroup.windows)
        for (const vault::SavedTab &tab : window.tabs) {
            ++tabs;
            panes += int(tab.layout.leaves().size());
        }
    QString line = texts.count("panes", panes);
    if (tabs >= 2) line += QStringLiteral(" \u00b7 ") + texts.count("tabs", tabs);
    return line;
}

QString windowsLine(const vault::Workgroup &workgroup, const WorkgroupTexts &texts)
{
    int tabs = 0;
    for (const vault::SavedWindow &window : workgroup.windows) tabs += int(window.tabs.size());
    return texts.count("windows", int(workgroup.windows.size())) + QStringLiteral("  \u00b7  ") +
        texts.count("tabs", tabs);
}

std::vector<std::optional<QString>> searchFields(const vault::Workgroup &workgroup,
                                                 const QHash<QString, QString> &titles)
{
    std::vector<std::optional<QString>> fields{workgroup.label};
    for (const QString &id : workgroup.hostIds())
        if (const auto found = titles.find(id); found != titles.end()) fields.emplace_back(*found);
    return fields;
}

} // namespace teams
