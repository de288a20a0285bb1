#include "data/vault/Tags.h"

#include <algorithm>

namespace vault {

QStringList Tags::allTags(const AppData &data)
{
    QStringList tags;
    QSet<QString> seen;
    for (const auto &host : data.shownHosts()) {
        for (const QString &tag : host->tags) {
            const QString trimmed = tag.trimmed();
            if (trimmed.isEmpty() || seen.contains(trimmed.toLower())) continue;
            seen.insert(trimmed.toLower());
            tags << trimmed;
        }
    }
    std::stable_sort(tags.begin(), tags.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return tags;
}

bool Tags::hasAllTags(const Host &host, const QSet<QString> &wanted)
{
    QSet<QString> own;
    for (const QString &tag : host.tags) own.insert(tag.trimmed().toLower());
    return std::all_of(wanted.begin(), wanted.end(), [&](const QString &tag) { return own.contains(tag.toLower()); });
}

bool Tags::hostMatchesText(const Host &host, const QString &text)
{
    const QString needle = text.trimmed().toLower();
    if (needle.isEmpty()) return true;
    if (host.title().toLower().contains(needle) || host.address.toLower().contains(needle)) return true;
    return std::any_of(host.tags.begin(), host.tags.end(),
                       [&](const QString &tag) { return tag.toLower().contains(needle); });
}

} // namespace vault
