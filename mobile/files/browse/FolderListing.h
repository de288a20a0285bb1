#pragma once

// What a folder page lists and how it words it, without widgets: the hidden-files rule, the
// filter and the sort; size and date texts; the kind icon of an entry; the crumbs of a path.

#include "app/kit/AnyIcon.h"
#include "core_api/wire/records/CommonRecords.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/kit/Ws.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace mobile::files::listing {

std::vector<wire::FileItem> shownItems(const std::vector<wire::FileItem> &items, bool showHidden, const QString &filter,
                                       FileSort sort, bool ascending);

// "1023 B", "1.5 KB" ("1,5 Ko" in French), "5 MB", "2.3 GB".
QString sizeText(uint64_t bytes, const QString &language);
// Hours and minutes for a moment of today, else the day; empty without a time.
QString whenText(std::optional<int64_t> modified, const QString &language, const QDateTime &now);

struct FileLook {
    kit::AnyIcon::Source icon;
    RoleColor colour;
};
FileLook fileLook(const wire::FileItem &entry);

struct Crumb {
    QString label;
    QString path;
};
std::vector<Crumb> crumbsOf(const QString &path);

} // namespace mobile::files::listing
