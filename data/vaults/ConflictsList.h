#pragma once

#include "core_api/wire/records/ConflictsRecords.h"
#include "data/vault/Conflicts.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace vault {
class AppData;
class SyncService;
} // namespace vault

namespace vaults {

// One pair of versions as both conflicts screens show it: every text cleaned of control and
// bidi characters (the versions come from other devices), secrets only as "changed".
struct ShownPair {
    QString title;
    QString thisLine;
    QString otherLine;
    bool thisDeleted = false;
    bool otherDeleted = false;
    std::vector<vault::FieldDiff> fields;
    // Fields equal on both versions and set on this one.
    int same = 0;
    bool heldHere = false;
};
ShownPair shownPair(const vault::ConflictText &texts, const wire::ConflictPairItem &pair, const QLocale &locale);

// One likely duplicate: both names joined, and where they point.
struct ShownDuplicate {
    QString names;
    QString target;
};
ShownDuplicate shownDuplicate(const wire::DuplicateItem &duplicate);

// What the conflicts dialog and the phone's conflicts page show and do, over the core's
// conflicts operations (vault::ConflictsSource): the pairs of versions, the likely duplicates,
// and after each choice the vault reloaded, one sync and the lists read again. A failed read
// keeps the lists shown and says why until the next read; a failed choice says why and changes
// nothing. While a pair's or a duplicate's choice runs, that item takes no other.
class ConflictsList final : public QObject {
    Q_OBJECT

public:
    // `sync` may be null: a model without an account syncs nothing after a choice.
    ConflictsList(vault::AppData &data, vault::SyncService *sync, QObject *parent = nullptr);
    ~ConflictsList() override;

    // None until the first read has finished.
    const std::optional<std::vector<wire::ConflictPairItem>> &pairs() const { return _pairs; }
    const std::vector<wire::DuplicateItem> &duplicates() const { return _duplicates; }
    bool loading() const { return _loading; }
    // Why the last read failed; none after a read that worked.
    const std::optional<QString> &loadError() const { return _loadError; }
    // Why the last choice failed; none once another choice or read begins.
    const std::optional<QString> &actionError() const { return _actionError; }

    static QString pairKey(const std::string &conflictId);
    static QString duplicateKey(const std::string &secondId);
    bool busy(const QString &key) const { return _busy.contains(key); }

    QCoro::Task<void> load();
    // Each answers whether the choice was made; false also when the item's choice still runs.
    QCoro::Task<bool> resolve(std::string conflictId, std::string choice);
    QCoro::Task<bool> merge(std::string firstId, std::string secondId);
    QCoro::Task<bool> dismiss(std::string firstId, std::string secondId);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> act(QString key, std::function<QCoro::Task<void>()> call);

    vault::AppData &_data;
    vault::SyncService *_sync;
    std::optional<std::vector<wire::ConflictPairItem>> _pairs;
    std::vector<wire::DuplicateItem> _duplicates;
    std::optional<QString> _loadError;
    std::optional<QString> _actionError;
    QSet<QString> _busy;
    bool _loading = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace vaults
