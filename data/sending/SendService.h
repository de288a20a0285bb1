#pragma once

// The app's side of sending copies of vault items to people: the lists the send screens show
// (copies received and sent, blocked senders, people whose keys the core remembers), refreshed one
// run at a time after every finished sync and on request; every user action as one core call
// followed by a refresh; a received copy added to the vault once per device (marked in the vault's
// device-only store); and, on the sender's devices, an accepted move carried out and marked done.
// One service per sync service (of()); the desktop and phone send screens, the key prompts and
// the people pages read it and follow changed(). User actions fail with the core's error;
// background work only logs.

#include "core_api/wire/records/SendRecords.h"
#include "data/sending/SendPackage.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vault {
class AppData;
class SyncService;
enum class SyncState;
} // namespace vault

namespace sending {

// A copy whose package does not read as one ("unreadable").
class SendFormatError final : public std::runtime_error {
public:
    SendFormatError() : std::runtime_error("unreadable") { }
};

// The core operations the service reaches through replaceable functions (tests swap them); the
// defaults are the core's send and vault operations.
struct SendCore {
    std::function<QCoro::Task<std::vector<wire::IncomingSendItem>>()> readIncoming;
    std::function<QCoro::Task<std::vector<wire::OutgoingSendItem>>()> readOutgoing;
    std::function<QCoro::Task<std::vector<wire::BlockedSenderItem>>()> readBlocked;
    std::function<QCoro::Task<std::vector<wire::SendContactItem>>()> readContacts;
    std::function<QCoro::Task<wire::SendKeyCheckItem>(QString email)> checkKey;
    std::function<QCoro::Task<void>(QString email, QString key)> trustKey;
    std::function<QCoro::Task<void>(QString id)> withdrawSend;
    std::function<QCoro::Task<void>(QString email)> forgetKey;
    std::function<QCoro::Task<void>(QString senderId, QString email, QString key)> trustSenderKey;
    std::function<bool(const vault::SyncService &)> isLinked;
    std::function<QCoro::Task<wire::SendCreatedInfo>(QString email, std::string package, QString note, quint32 hosts)>
        create;
    std::function<QCoro::Task<wire::OpenedSendItem>(QString id, QString email)> open;
    std::function<QCoro::Task<void>(QString id)> accept;
    std::function<QCoro::Task<void>(QString id, bool block)> decline;
    std::function<QCoro::Task<void>(QString id)> unblock;
    std::function<QCoro::Task<void>(QString id)> markDone;
    // The import mark: the text under a send's id in the vault's device-only store.
    std::function<QCoro::Task<std::optional<QString>>(QString id)> markGet;
    std::function<QCoro::Task<void>(QString id, QString value)> markSet;

    static SendCore zelvik();
};

// The import marks an earlier version kept in a file of its own ("<support folder>/
// sends-imported.json"), before the vault's device-only store took them: carried over into the
// store and never lost on the way.
class LocalImportMarks final {
public:
    static QString file();
    static bool has(const QString &file, const QString &sendId);
    // Stores every mark of the file with `store` (send id, mark) and removes the file once all
    // are stored; marks that failed stay in it for the next time. Nothing without a file.
    static QCoro::Task<void> carryOver(QString file, std::function<QCoro::Task<void>(QString, QString)> store);
};

class SendService final : public QObject {
    Q_OBJECT

public:
    // The one service of the sync service, made on first use and living as long as it.
    static SendService &of(vault::SyncService &sync, vault::AppData &data);
    // Every service's core; assigning a function replaces the operation for all of them.
    static SendCore &core();

    vault::SyncService &sync() const;
    vault::AppData &data() const;
    bool linked() const;

    const std::vector<wire::IncomingSendItem> &incoming() const { return _incoming; }
    const std::vector<wire::OutgoingSendItem> &outgoing() const { return _outgoing; }
    const std::vector<wire::BlockedSenderItem> &blocked() const { return _blocked; }
    const std::vector<wire::SendContactItem> &contacts() const { return _contacts; }
    bool loaded() const { return _loaded; }
    // The send the sends screens point out; only they set and clear it.
    const std::optional<QString> &focus() const { return _focus; }
    void setFocus(std::optional<QString> focus);

    std::vector<wire::IncomingSendItem> waiting() const;
    // The person's key is remembered and was checked (letter case ignored).
    bool verified(const QString &email) const;
    // Held outgoing sends with a key change, by the recipient's lower-cased address.
    std::map<QString, std::vector<wire::OutgoingSendItem>> held() const;

    QCoro::Task<void> refresh(bool all = false);
    QCoro::Task<void> refreshContacts();
    QCoro::Task<wire::SendCreatedInfo> create(QString email, vault::TransferSelection selection, bool move,
                                              bool secrets);
    QCoro::Task<ReceivedPackage> open(QString id, QString email);
    QCoro::Task<void> accept(QString id, ReceivedPackage package, std::optional<QString> groupId,
                             std::optional<QString> groupName, std::optional<QString> vaultId);
    QCoro::Task<void> decline(QString id, bool block = false);
    QCoro::Task<void> withdraw(QString id);
    QCoro::Task<void> cancelHeld(QString email, std::optional<QString> sendId = std::nullopt);
    QCoro::Task<void> unblock(QString id);
    QCoro::Task<wire::SendKeyCheckItem> keyCheck(QString email);
    QCoro::Task<void> trust(QString email, QString key);
    QCoro::Task<void> trustSender(QString senderId, QString email, QString key);
    QCoro::Task<void> forget(QString email);

    // The id a note carries for a model item: the vault's entity id when the store knows one.
    QString idOf(const QString &id) const;

    // How many refresh runs read the lists so far (tests count reruns by it).
    int runs() const { return _runs; }

Q_SIGNALS:
    void changed();

private:
    SendService(vault::SyncService &sync, vault::AppData &data);
    void onSync();
    QCoro::Task<void> finishMoves();
    bool seen(const SendNote &note) const;
    QCoro::Task<bool> imported(QString id);
    QCoro::Task<void> markImported(QString id);

    QPointer<vault::SyncService> _sync;
    QPointer<vault::AppData> _data;
    std::vector<wire::IncomingSendItem> _incoming;
    std::vector<wire::OutgoingSendItem> _outgoing;
    std::vector<wire::BlockedSenderItem> _blocked;
    std::vector<wire::SendContactItem> _contacts;
    bool _loaded = false;
    std::optional<QString> _focus;
    bool _busy = false;
    bool _again = false;
    int _runs = 0;
    std::optional<vault::SyncState> _lastSyncState;
    QSet<QString> _finishing;
};

} // namespace sending
