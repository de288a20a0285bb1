#include "data/vaults/RefusedLines.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/KnownHost.h"
#include "data/vault/PortRule.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "data/vault/Workgroup.h"

#include <algorithm>

namespace vaults {

namespace {

template<class T> bool trashed(const vault::ItemList<T> &trash, const std::shared_ptr<T> &item)
{
    return item && std::find(trash.begin(), trash.end(), item) != trash.end();
}

} // namespace

RefusedLine refusedLine(const VaultViewTexts &texts, const vault::AppData &data, const vault::RefusedItem &item)
{
    RefusedLine line;
    line.item = item;
    line.target = vault::Conflicts::refusedTarget(data, item);
    const auto &t = line.target;
    if (t.host) {
        line.kind = texts.t("kindServer");
        line.name = t.host->title(texts.language());
        line.inTrash = trashed(data.trashedHosts, t.host);
    } else if (t.group) {
        line.kind = texts.t("kindGroup");
        line.name = t.group->label;
        line.inTrash = trashed(data.trashedGroups, t.group);
    } else if (t.identity) {
        line.kind = texts.t("kindLogin");
        line.name = t.identity->label.trimmed().isEmpty() ? t.identity->username : t.identity->label;
    } else if (t.key) {
        line.kind = texts.t("kindKey");
        line.name = t.key->label;
        line.inTrash = trashed(data.trashedKeys, t.key);
    } else if (t.snippet) {
        line.kind = texts.t("kindCommand");
        line.name = t.snippet->label;
        line.inTrash = trashed(data.trashedSnippets, t.snippet);
    } else if (t.rule) {
        line.kind = texts.t("kindTunnel");
        line.name = !t.rule->label.trimmed().isEmpty() ? t.rule->label
            : t.rule->bindPort != 0                    ? QString::number(t.rule->bindPort)
                                                       : QString();
    } else if (t.knownHost) {
        line.kind = texts.t("kindFingerprint");
        line.name = t.knownHost->host;
    } else if (t.workgroup) {
        line.kind = texts.t("kindWorkgroup");
        line.name = t.workgroup->label;
        line.inTrash = trashed(data.trashedWorkgroups, t.workgroup);
    } else {
        const bool tag = item.type == QLatin1String("tag") || item.type == QLatin1String("tag_host");
        const bool folder = item.type == QLatin1String("snippet_package");
        line.kind = texts.t(tag ? "kindTag" : folder ? "kindCommandFolder" : "kindItem");
        line.name = item.name.value_or(QString());
    }
    line.name = line.name.trimmed();
    switch (item.reason) {
    case vault::RefusalReason::port:
        line.reason = texts.t("refusedPort");
        break;
    case vault::RefusalReason::link:
        line.reason = texts.t("refusedLink");
        break;
    case vault::RefusalReason::other:
        line.reason = texts.t("refusedOther");
        break;
    }
    return line;
}

std::vector<RefusedLine> shownRefusedLines(const std::vector<RefusedLine> &lines)
{
    return {lines.begin(), lines.begin() + long(std::min<size_t>(3, lines.size()))};
}

std::optional<QString> moreRefusedText(const VaultViewTexts &texts, size_t count)
{
    if (count <= 3) return std::nullopt;
    return texts.t("andMore", int(count - 3));
}

bool RefusedDismissal::shows(const std::vector<vault::RefusedItem> &items)
{
    if (items.empty()) _dismissed.clear();
    return std::any_of(items.begin(), items.end(),
                       [this](const vault::RefusedItem &item) { return !_dismissed.contains(item.key); });
}

void RefusedDismissal::dismiss(const std::vector<vault::RefusedItem> &items)
{
    _dismissed.clear();
    for (const vault::RefusedItem &item : items) _dismissed.insert(item.key);
}

} // namespace vaults
