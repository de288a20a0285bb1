#include "data/vaults/ConflictsList.h"

#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/ConflictsSource.h"
#include "data/vault/ModelStore.h"
#include "data/vault/SyncService.h"

#include <QDebug>

namespace vaults {

ShownPair shownPair(const vault::ConflictText &texts, const wire::ConflictPairItem &pair, const QLocale &locale)
{
    const QString mine = QString::fromStdString(pair.mine.json);
    const QString other = QString::fromStdString(pair.other.json);
    ShownPair shown;
    auto [fields, same] = vault::Conflicts::diffFields(texts, mine, other);
    for (auto &field : fields) {
        field.label = core::shownFromServer(field.label);
        field.thisValue = core::shownFromServer(field.thisValue);
        field.otherValue = core::shownFromServer(field.otherValue);
    }
    shown.fields = std::move(fields);
    shown.same = same;
    QString title = vault::Conflicts::itemName(mine);
    if (title.isEmpty()) title = vault::Conflicts::itemName(other);
    if (title.isEmpty()) title = QString::fromStdString(pair.subject);
    shown.title = core::shownFromServer(title);
    shown.thisLine = core::shownFromServer(vault::Conflicts::sideLine(texts, pair.mine, locale));
    shown.otherLine = core::shownFromServer(vault::Conflicts::sideLine(texts, pair.other, locale));
    shown.thisDeleted = pair.mine.deleted;
    shown.otherDeleted = pair.other.deleted;
    shown.heldHere = pair.held;
    return shown;
}

ShownDuplicate shownDuplicate(const wire::DuplicateItem &duplicate)
{
    const QString first = vault::Conflicts::itemName(QString::fromStdString(duplicate.firstJson));
    const QString second = vault::Conflicts::itemName(QString::fromStdString(duplicate.secondJson));
    return {core::shownFromServer(first + QStringLiteral("  \u00b7  ") + second),
            core::shownFromServer(vault::ConflictText::duplicateOf(QString::fromStdString(duplicate.address),
                                                                   QString::fromStdString(duplicate.username),
                                                                   duplicate.port))};
}

ConflictsList::ConflictsList(vault::AppData &data, vault::SyncService *sync, QObject *parent)
    : QObject(parent), _data(data), _sync(sync)
{ }

ConflictsList::~ConflictsList() { *_alive = false; }

QString ConflictsList::pairKey(const std::string &conflictId)
{
    return QStringLiteral("pair:") + QString::fromStdString(conflictId);
}

QString ConflictsList::duplicateKey(const std::string &secondId)
{
    return QStringLiteral("duplicate:") + QString::fromStdString(secondId);
}

QCoro::Task<void> ConflictsList::load()
{
    const auto alive = _alive;
    _loading = true;
    _loadError.reset();
    Q_EMIT changed();
    std::vector<wire::ConflictPairItem> pairs;
    std::vector<wire::DuplicateItem> duplicates;
    std::optional<QString> failure;
    // The two reads run one after the other; either failing keeps what is shown.
    try {
        auto pairsTask = vault::ConflictsSource::current().pairs();
        pairs = co_await pairsTask;
        if (!*alive) co_return;
        auto duplicatesTask = vault::ConflictsSource::current().duplicates();
        duplicates = co_await duplicatesTask;
    } catch (const std::exception &error) {
        failure = core::shownError(error);
    }
    if (!*alive) co_return;
    _loading = false;
    if (failure) {
        qDebug().noquote() << "Conflicts not read:" << *failure;
        _loadError = failure;
    } else {
        _pairs = std::move(pairs);
        _duplicates = std::move(duplicates);
    }
    Q_EMIT changed();
}

QCoro::Task<bool> ConflictsList::act(QString key, std::function<QCoro::Task<void>()> call)
{
    if (_busy.contains(key)) co_return false;
    const auto alive = _alive;
    _busy.insert(key);
    _actionError.reset();
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        auto task = call();
        co_await task;
    } catch (const std::exception &error) {
        failure = core::shownError(error);
    }
    if (!*alive) co_return !failure;
    if (failure) {
        _busy.remove(key);
        _actionError = failure;
        Q_EMIT changed();
        co_return false;
    }
    // The choice changed the stored items: the model reads them again and one sync sends the
    // choice and counts what is left, before the lists are read again.
    vault::AppData &data = _data;
    vault::SyncService *sync = _sync;
    if (vault::ModelStore *store = data.store()) {
        auto reload = store->reload(data);
        co_await reload;
        if (!*alive) co_return true;
        if (sync) {
            auto round = sync->syncNow();
            co_await round;
            if (!*alive) co_return true;
        }
    }
    auto again = load();
    co_await again;
    if (!*alive) co_return true;
    _busy.remove(key);
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> ConflictsList::resolve(std::string conflictId, std::string choice)
{
    const QString key = pairKey(conflictId);
    return act(key, [conflictId, choice]() { return vault::ConflictsSource::current().resolve(conflictId, choice); });
}

QCoro::Task<bool> ConflictsList::merge(std::string firstId, std::string secondId)
{
    const QString key = duplicateKey(secondId);
    return act(key, [firstId, secondId]() { return vault::ConflictsSource::current().merge(firstId, secondId); });
}

QCoro::Task<bool> ConflictsList::dismiss(std::string firstId, std::string secondId)
{
    const QString key = duplicateKey(secondId);
    return act(key, [firstId, secondId]() { return vault::ConflictsSource::current().dismiss(firstId, secondId); });
}

} // namespace vaults
