#pragma once

#include "data/vault/AppData.h"
#include "data/vault/ConflictText.h"

#include "core_api/wire/records/ConflictsRecords.h"

#include <QLocale>
#include <QString>

#include <utility>
#include <vector>

namespace vault {

// One differing field of two versions of a record.
struct FieldDiff {
    QString label;
    QString thisValue;
    QString otherValue;
};

// The data side of the conflict, duplicate and refused-item views: comparing two versions of a
// record field by field (secrets shown only as "changed"), the names and lines the views show,
// and finding the model item a refused entity belongs to.
class Conflicts final {
public:
    // The differing fields and how many present fields are the same.
    static std::pair<std::vector<FieldDiff>, int> diffFields(const ConflictText &texts, const QString &thisJson,
                                                             const QString &otherJson);
    static QString itemName(const QString &json);
    static QString sideLine(const ConflictText &texts, const wire::ConflictSide &side, const QLocale &locale);
    static QString copyDate(const QLocale &locale, qint64 millis);

    static bool refusedInTrash(const AppData &data, const void *item);
    // The model item a refused entity is about: a host's or group's own login leads to its owner.
    struct Target {
        std::shared_ptr<Host> host;
        std::shared_ptr<HostGroup> group;
        std::shared_ptr<Identity> identity;
        std::shared_ptr<SshKey> key;
        std::shared_ptr<Snippet> snippet;
        std::shared_ptr<PortRule> rule;
        std::shared_ptr<KnownHost> knownHost;
        std::shared_ptr<Workgroup> workgroup;
        bool found() const { return host || group || identity || key || snippet || rule || knownHost || workgroup; }
    };
    static Target refusedTarget(const AppData &data, const RefusedItem &refused);
};

} // namespace vault
