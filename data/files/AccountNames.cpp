#include "data/files/AccountNames.h"

#include "core_api/CoreErrors.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Tools.h"
#include "data/files/PermissionEdit.h"
#include "l10n/TransferTexts.h"

#include <QStringView>

namespace files {

AccountMap::AccountMap(std::initializer_list<std::pair<int64_t, QString>> entries)
{
    for (const auto &[id, name] : entries) insert(id, name);
}

void AccountMap::insert(int64_t id, const QString &name)
{
    if (_byId.contains(id)) return;
    _byId.insert(id, int(_entries.size()));
    _entries.emplace_back(id, name);
}

std::optional<QString> AccountMap::name(int64_t id) const
{
    const auto at = _byId.constFind(id);
    if (at == _byId.constEnd()) return std::nullopt;
    return _entries[size_t(*at)].second;
}

std::optional<int64_t> AccountMap::idOf(const QString &name) const
{
    for (const auto &[id, own] : _entries)
        if (own == name) return id;
    return std::nullopt;
}

AccountMap AccountNames::parse(const QString &text)
{
    AccountMap map;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.startsWith(u'#')) continue;
        const auto fields = line.split(u':');
        if (fields.size() < 3) continue;
        bool ok = false;
        const int64_t id = fields[2].toLongLong(&ok);
        if (!ok || fields[0].isEmpty()) continue;
        map.insert(id, fields[0].toString());
    }
    return map;
}

QString AccountNames::nameIn(const AccountMap &map, std::optional<uint32_t> id)
{
    if (!id) return {};
    if (auto name = map.name(int64_t(*id))) return *name;
    return QString::number(*id);
}

std::optional<uint32_t> AccountNames::idIn(const AccountMap &map, const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    // A number beyond what an id can hold is not sent as one; it is looked up as a name.
    if (ok && number >= 0 && number <= qlonglong(UINT32_MAX)) return uint32_t(number);
    const auto id = map.idOf(trimmed);
    if (!id || *id < 0 || *id > int64_t(UINT32_MAX)) return std::nullopt;
    return uint32_t(*id);
}

PermissionCore PermissionCore::real()
{
    PermissionCore core;
    core.readText = [](std::optional<uint64_t> connection, std::string path, uint64_t limit) {
        return core::tools::fsReadText(connection, path, limit);
    };
    core.chmod = [](std::optional<uint64_t> connection, std::string path, uint32_t mode) {
        return core::tools::fsChmod(connection, path, mode);
    };
    core.chown = [](std::optional<uint64_t> connection, std::string path, std::optional<uint32_t> uid,
                    std::optional<uint32_t> gid) { return core::tools::fsChown(connection, path, uid, gid); };
    return core;
}

namespace {

QCoro::Task<AccountMap> readAccounts(const PermissionCore &core, std::optional<uint64_t> connection, std::string path)
{
    try {
        const std::string text = co_await core.readText(connection, std::move(path), accountFileLimit);
        co_return AccountNames::parse(QString::fromUtf8(text));
    } catch (const std::exception &) {
        co_return AccountMap{};
    }
}

} // namespace

QCoro::Task<AccountNames> loadAccountNames(std::optional<uint64_t> connectionId, PermissionCore core)
{
    const std::string passwd = "/etc/passwd";
    AccountMap users = co_await readAccounts(core, connectionId, passwd);
    const std::string group = "/etc/group";
    AccountMap groups = co_await readAccounts(core, connectionId, group);
    co_return AccountNames(std::move(users), std::move(groups));
}

QString permissionFailureLine(const wire::FileItem &item, const QString &errorText)
{
    QString text = core::shownFromServer(errorText.section(QLatin1Char('\n'), 0, 0));
    const QString pathPrefix = QString::fromStdString(item.path) + QStringLiteral(": ");
    const int at = int(text.indexOf(pathPrefix));
    if (!item.path.empty() && at >= 0) text.remove(at, int(pathPrefix.size()));
    return QString::fromStdString(item.name) + QStringLiteral(": ") + text;
}

QCoro::Task<QStringList> applyPermissionEdit(std::optional<uint64_t> connectionId, std::vector<wire::FileItem> items,
                                             PermissionEdit edit, AccountNames names, PermissionCore core)
{
    const QString ownerText = edit.ownerText.trimmed();
    const QString groupText = edit.groupText.trimmed();
    const std::optional<uint32_t> newOwner = ownerText.isEmpty() ? std::nullopt : names.userId(ownerText);
    const std::optional<uint32_t> newGroup = groupText.isEmpty() ? std::nullopt : names.groupId(groupText);
    QStringList failures;
    for (const wire::FileItem &item : items) {
        QString failure;
        try {
            const uint32_t mode = edit.modeOf(item.mode);
            if (mode != (item.mode & permMask)) co_await core.chmod(connectionId, item.path, mode);
            const auto owner = newOwner && newOwner != item.uid ? newOwner : std::nullopt;
            const auto group = newGroup && newGroup != item.gid ? newGroup : std::nullopt;
            if (owner || group) co_await core.chown(connectionId, item.path, owner, group);
        } catch (const std::exception &error) {
            failure = permissionFailureLine(item, core::shownError(error));
        }
        if (!failure.isEmpty()) failures << failure;
    }
    co_return failures;
}

} // namespace files
