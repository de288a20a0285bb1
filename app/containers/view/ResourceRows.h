#pragma once

// What a row of the images, volumes or networks page shows, the same on the desktop and the
// phone: its title and facts, its mark (the update check's answer or whether it is used), and
// whether and by which value it may be deleted. Also the update check's sentences and the
// question before a deletion. No widgets: each page draws the rows its own way.

#include "app/containers/view/ContainersTexts.h"
#include "data/containers/DockerResourceLists.h"

#include <QString>

#include <optional>
#include <vector>

namespace containers {

class DockerResources;

enum class MarkTone { success, tertiary, accent };

struct ResourceRow {
    QString key;
    QString title;
    QString subtitle;
    QString mark;
    MarkTone tone = MarkTone::tertiary;
    QString markKey;
    // The value the runtime deletes it by, and the name the question uses; none: not offered.
    std::optional<QString> removeBy;
    QString removeName;
    bool busy = false;
};

std::vector<ResourceRow> resourceRows(const Ct &texts, const DockerResources &resources);
QString dockerKindLabel(const Ct &texts, DockerKind kind);
QString dockerKindName(DockerKind kind);
// "Asks each registry, without downloading." or, with updates found, how to take them.
QString updateHint(const Ct &texts, int available);
// "All images are up to date.", "1 update available.", "{n} updates available.".
QString updateCount(const Ct &texts, int available);

struct RemoveQuestion {
    QString title, message, confirm;
};
RemoveQuestion removeQuestion(const Ct &texts, DockerKind kind, const QString &name);

} // namespace containers
