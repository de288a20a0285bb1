#pragma once

// The user and group names of a server, read from its /etc/passwd and /etc/group, to show owner
// and group ids as names and to turn typed names into ids; and the routine that sends a
// permission edit to the server item by item.

#include "core_api/wire/records/CommonRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace files {

class PermissionEdit;

// Account ids to names in the order they were read; the first entry of an id wins.
class AccountMap final {
public:
    AccountMap() = default;
    AccountMap(std::initializer_list<std::pair<int64_t, QString>> entries);
    // Keeps the name unless the id has one already.
    void insert(int64_t id, const QString &name);
    std::optional<QString> name(int64_t id) const;
    // The id of the first entry, in file order, with exactly this name.
    std::optional<int64_t> idOf(const QString &name) const;
    const std::vector<std::pair<int64_t, QString>> &entries() const { return _entries; }
    bool empty() const { return _entries.empty(); }
    bool operator==(const AccountMap &other) const { return _entries == other._entries; }

private:
    std::vector<std::pair<int64_t, QString>> _entries;
    QHash<int64_t, int> _byId;
};

class AccountNames final {
public:
    AccountNames() = default;
    AccountNames(AccountMap users, AccountMap groups) : users(std::move(users)), groups(std::move(groups)) { }

    // Reads one account file ("name:x:id:..." lines; "#" lines, lines of fewer than three fields,
    // an empty name or an id that is no integer are skipped).
    static AccountMap parse(const QString &text);

    // "" for no id, the name when known, else the id in decimal.
    QString user(std::optional<uint32_t> id) const { return nameIn(users, id); }
    QString group(std::optional<uint32_t> id) const { return nameIn(groups, id); }
    // The id for a typed owner (group): a number of 0 or more that fits an id is taken as it is,
    // whether or not the server has such an account; otherwise the id of the first entry with
    // exactly that name; else none.
    std::optional<uint32_t> userId(const QString &text) const { return idIn(users, text); }
    std::optional<uint32_t> groupId(const QString &text) const { return idIn(groups, text); }

    AccountMap users;
    AccountMap groups;

private:
    static QString nameIn(const AccountMap &map, std::optional<uint32_t> id);
    static std::optional<uint32_t> idIn(const AccountMap &map, const QString &text);
};

// The core operations the permission routines use; by default the loaded core library's.
struct PermissionCore {
    std::function<QCoro::Task<std::string>(std::optional<uint64_t>, std::string, uint64_t)> readText;
    std::function<QCoro::Task<void>(std::optional<uint64_t>, std::string, uint32_t)> chmod;
    std::function<QCoro::Task<void>(std::optional<uint64_t>, std::string, std::optional<uint32_t>,
                                    std::optional<uint32_t>)>
        chown;
    static PermissionCore real();
};

// The largest part of an account file read.
inline constexpr uint64_t accountFileLimit = 1048576;

// Reads /etc/passwd, then /etc/group of the connection (none: this computer). A file that cannot
// be read leaves its map empty. Never fails.
QCoro::Task<AccountNames> loadAccountNames(std::optional<uint64_t> connectionId,
                                           PermissionCore core = PermissionCore::real());

// Applies the edit to the items one after another and answers one line per item that failed
// ("name: reason"), in item order; empty when everything was applied. Items that already match
// get no call. Never fails as a whole.
QCoro::Task<QStringList> applyPermissionEdit(std::optional<uint64_t> connectionId, std::vector<wire::FileItem> items,
                                             PermissionEdit edit, AccountNames names,
                                             PermissionCore core = PermissionCore::real());

// The failure line of one item: its name, ": " and the first line of the error's message without
// the wrapper of the core error's kind and without the item's path in front.
QString permissionFailureLine(const wire::FileItem &item, const QString &errorText);

} // namespace files
