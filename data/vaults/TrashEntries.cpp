#include "data/vaults/TrashEntries.h"

#include "data/vault/AppData.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "data/vault/Workgroup.h"

#include <QHash>

#include <algorithm>

namespace vaults {

namespace {

template<class Record> TrashEntry entryOf(vault::AppData &data, const std::shared_ptr<Record> &item, QString kind,
                                          QString name, bool canChange)
{
    TrashEntry entry;
    entry.id = item->id;
    entry.kind = std::move(kind);
    entry.name = std::move(name);
    entry.trashedAt = item->trashedAt.value_or(QDateTime());
    entry.canChange = canChange;
    // The model is asked by the item itself, so a row built before a reload acts on nothing
    // rather than on another item that took its place.
    entry.restore = [&data, item] { data.restore<Record>(item); };
    entry.purge = [&data, item] { data.purge<Record>(item); };
    return entry;
}

QString orElse(const QString &text, const QString &fallback) { return text.trimmed().isEmpty() ? fallback : text; }

} // namespace

std::vector<TrashEntry> trashEntries(vault::AppData &data, const VaultViewTexts &texts)
{
    std::vector<TrashEntry> entries;
    for (const auto &host : data.trashedHosts) {
        entries.push_back(entryOf(data, host, texts.t("kindServer"), host->titleIn(texts.language()),
                                  data.canWriteIn(host->vaultId)));
    }
    for (const auto &group : data.trashedGroups)
        entries.push_back(entryOf(data, group, texts.t("kindGroup"), orElse(group->label, texts.t("newGroup")),
                                  data.canWriteIn(group->vaultId)));
    for (const auto &key : data.trashedKeys)
        entries.push_back(entryOf(data, key, texts.t("kindKey"), orElse(key->label, texts.t("unnamedKey")),
                                  data.canWriteIn(key->vaultId)));
    for (const auto &snippet : data.trashedSnippets) {
        const QString firstLine = snippet->script.section(QLatin1Char('\n'), 0, 0);
        entries.push_back(entryOf(data, snippet, texts.t("kindCommand"), orElse(snippet->label, firstLine),
                                  data.canWriteIn(snippet->vaultId)));
    }
    for (const auto &workgroup : data.trashedWorkgroups)
        entries.push_back(entryOf(data, workgroup, texts.t("kindWorkgroup"), workgroup->label, true));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TrashEntry &a, const TrashEntry &b) { return a.trashedAt > b.trashedAt; });
    QHash<QString, int> uses;
    for (const auto &entry : entries) ++uses[entry.name];
    for (auto &entry : entries)
        entry.key = uses.value(entry.name) > 1 ? entry.name + QLatin1Char('-') + entry.id : entry.name;
    return entries;
}

int trashDaysLeft(const vault::AppData &data, const QDateTime &trashedAt)
{
    if (!trashedAt.isValid()) return 0;
    // Always the 30 days the page promises, even while the model waits longer on an unknown
    // server clock: an item never shows more days than the note above it.
    constexpr qint64 kTrashSeconds = 30 * 24 * 3600;
    const qint64 seconds = data.now().secsTo(trashedAt) + kTrashSeconds;
    if (seconds < 0) return 0;
    const qint64 hours = seconds / 3600;
    const qint64 days = (hours + 23) / 24;
    return int(std::clamp<qint64>(days, 0, 30));
}

} // namespace vaults
