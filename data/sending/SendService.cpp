#include "data/sending/SendService.h"
#include "data/sending/SendHelpers.h"

#include "core_api/modules/Send.h"
#include "core_api/modules/Vault.h"
#include "data/AppFolders.h"
#include "data/PrivateFiles.h"
#include "data/vault/AppData.h"
#include "data/vault/ModelStore.h"
#include "data/vault/SyncService.h"

#include <QDebug>
#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace sending {

namespace {

const QString importedMark = QStringLiteral("send-imported");

std::string utf8(const QString &text) { return text.toStdString(); }

QString errorOf(const std::exception &error) { return QString::fromUtf8(error.what()); }

void logFailure(const char *what, const QString &error) { qDebug().noquote() << QString::fromLatin1(what) + error; }

QCoro::Task<void> storeMark(QString id, QString value)
{
    const std::string key = utf8(id);
    const std::optional<std::string> text = utf8(value);
    auto writing = core::vault::deviceOnlySet(key, text);
    co_await std::move(writing);
}

} // namespace

SendCore SendCore::zelvik()
{
    SendCore core;
    core.readIncoming = [] { return core::send::sendIncoming(); };
    core.readOutgoing = [] { return core::send::sendOutgoing(); };
    core.readBlocked = [] { return core::send::sendBlocked(); };
    core.readContacts = [] { return core::send::sendContacts(); };
    core.checkKey = [](QString email) { return core::send::sendKeyCheck(utf8(email)); };
    core.trustKey = [](QString email, QString key) { return core::send::sendTrust(utf8(email), utf8(key)); };
    core.withdrawSend = [](QString id) { return core::send::sendWithdraw(utf8(id)); };
    core.forgetKey = [](QString email) { return core::send::sendForget(utf8(email)); };
    core.trustSenderKey = [](QString senderId, QString email, QString key) {
        return core::send::sendTrustSender(utf8(senderId), utf8(email), utf8(key));
    };
    core.isLinked = [](const vault::SyncService &sync) { return sync.linked(); };
    core.create = [](QString email, std::string package, QString note, quint32 hosts) {
        return core::send::sendCreate(utf8(email), package, utf8(note), hosts);
    };
    core.open = [](QString id, QString email) { return core::send::sendOpen(utf8(id), utf8(email)); };
    core.accept = [](QString id) { return core::send::sendAccept(utf8(id)); };
    core.decline = [](QString id, bool block) { return core::send::sendDecline(utf8(id), block); };
    core.unblock = [](QString id) { return core::send::sendUnblock(utf8(id)); };
    core.markDone = [](QString id) { return core::send::sendMarkDone(utf8(id)); };
    core.markGet = [](QString id) -> QCoro::Task<std::optional<QString>> {
        auto carrying = LocalImportMarks::carryOver(LocalImportMarks::file(), storeMark);
        co_await std::move(carrying);
        const std::string key = utf8(id);
        std::optional<QString> found;
        try {
            auto reading = core::vault::deviceOnlyGet(key);
            const std::optional<std::string> value = co_await std::move(reading);
            if (value) found = QString::fromStdString(*value);
        } catch (const std::exception &) {
            if (!LocalImportMarks::has(LocalImportMarks::file(), id)) throw;
        }
        // Marks the vault could not take yet (it was locked, say) are still the device's.
        if (!found && LocalImportMarks::has(LocalImportMarks::file(), id)) found = importedMark;
        co_return found;
    };
    core.markSet = [](QString id, QString value) -> QCoro::Task<void> {
        auto carrying = LocalImportMarks::carryOver(LocalImportMarks::file(), storeMark);
        co_await std::move(carrying);
        auto writing = storeMark(id, value);
        co_await std::move(writing);
    };
    return core;
}

QString LocalImportMarks::file()
{
    return appdata::AppFolders::applicationSupport() + QStringLiteral("/sends-imported.json");
}

namespace {

std::vector<QString> readMarks(const QString &file)
{
    std::vector<QString> ids;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return ids;
    const auto list = nlohmann::json::parse(in.read(1024 * 1024).toStdString(), nullptr, false);
    if (!list.is_array()) return ids;
    for (const auto &entry : list)
        if (entry.is_string()) ids.push_back(QString::fromStdString(entry.get<std::string>()));
    return ids;
}

} // namespace

bool LocalImportMarks::has(const QString &file, const QString &sendId)
{
    const std::vector<QString> ids = readMarks(file);
    return std::find(ids.begin(), ids.end(), sendId) != ids.end();
}

QCoro::Task<void> LocalImportMarks::carryOver(QString file, std::function<QCoro::Task<void>(QString, QString)> store)
{
    if (!QFile::exists(file)) co_return;
    const std::vector<QString> ids = readMarks(file);
    nlohmann::json left = nlohmann::json::array();
    for (const QString &id : ids) {
        try {
            auto storing = store(id, importedMark);
            co_await std::move(storing);
        } catch (const std::exception &error) {
            logFailure("Send not marked: ", errorOf(error));
            left.push_back(utf8(id));
        }
    }
    // The file goes only once the vault holds every mark it had; what the vault refused stays.
    if (left.empty()) {
        QFile::remove(file);
    } else if (left.size() != ids.size()) {
        try {
            appdata::PrivateFiles::writeBytesSync(file, QByteArray::fromStdString(left.dump()));
        } catch (const std::exception &error) {
            logFailure("Send marks not kept: ", errorOf(error));
        }
    }
}

SendCore &SendService::core()
{
    static SendCore core = SendCore::zelvik();
    return core;
}

SendService &SendService::of(vault::SyncService &sync, vault::AppData &data)
{
    // The service is the sync service's child: it lives exactly as long as that sync service.
    if (auto *found = sync.findChild<SendService *>(QString(), Qt::FindDirectChildrenOnly)) return *found;
    auto *service = new SendService(sync, data);
    service->setParent(&sync);
    return *service;
}

SendService::SendService(vault::SyncService &sync, vault::AppData &data) : _sync(&sync), _data(&data)
{
    connect(&sync, &vault::SyncService::changed, this, &SendService::onSync);
}

vault::SyncService &SendService::sync() const { return *_sync; }

vault::AppData &SendService::data() const { return *_data; }

bool SendService::linked() const { return _sync && core().isLinked(*_sync); }

void SendService::setFocus(std::optional<QString> focus) { _focus = std::move(focus); }

std::vector<wire::IncomingSendItem> SendService::waiting() const
{
    std::vector<wire::IncomingSendItem> out;
    for (const auto &item : _incoming)
        if (item.status == "pending") out.push_back(item);
    return out;
}

bool SendService::verified(const QString &email) const
{
    return std::any_of(_contacts.begin(), _contacts.end(), [&](const wire::SendContactItem &contact) {
        return contact.remembered && contact.verified &&
            QString::fromStdString(contact.email).compare(email, Qt::CaseInsensitive) == 0;
    });
}

std::map<QString, std::vector<wire::OutgoingSendItem>> SendService::held() const
{
    std::map<QString, std::vector<wire::OutgoingSendItem>> out;
    for (const auto &item : _outgoing)
        if (item.status == "pending" && item.held && item.keyChange)
            out[QString::fromStdString(item.email).toLower()].push_back(item);
    return out;
}

void SendService::onSync()
{
    if (!linked()) return;
    const vault::SyncState now = _sync->state();
    const bool ended = _lastSyncState == vault::SyncState::syncing && now != vault::SyncState::syncing;
    _lastSyncState = now;
    if (ended || !_loaded) refresh();
}

QCoro::Task<void> SendService::refresh(bool all)
{
    if (!linked()) co_return;
    if (_busy) {
        _again = true;
        co_return;
    }
    _busy = true;
    ++_runs;
    QPointer<SendService> self(this);
    std::optional<QString> failure;
    try {
        auto incoming = core().readIncoming();
        auto outgoing = core().readOutgoing();
        std::optional<QCoro::Task<std::vector<wire::BlockedSenderItem>>> blocked;
        if (all) blocked.emplace(core().readBlocked());
        // The three reads run together; each is awaited in turn.
        std::vector<wire::IncomingSendItem> readIn = co_await std::move(incoming);
        std::vector<wire::OutgoingSendItem> readOut = co_await std::move(outgoing);
        std::vector<wire::BlockedSenderItem> readBlocked;
        if (blocked) readBlocked = co_await std::move(*blocked);
        if (!self) co_return;
        _incoming = std::move(readIn);
        _outgoing = std::move(readOut);
        if (all) _blocked = std::move(readBlocked);
        _loaded = true;
        auto finishing = finishMoves();
        co_await std::move(finishing);
    } catch (const std::exception &error) {
        failure = errorOf(error);
    }
    if (!self) co_return;
    if (failure) logFailure("Sends not read: ", *failure);
    _busy = false;
    Q_EMIT changed();
    if (self && _again) {
        _again = false;
        auto rerun = refresh(all);
        co_await std::move(rerun);
    }
}

QCoro::Task<void> SendService::refreshContacts()
{
    if (!linked()) co_return;
    QPointer<SendService> self(this);
    try {
        auto reading = core().readContacts();
        std::vector<wire::SendContactItem> read = co_await std::move(reading);
        if (!self) co_return;
        _contacts = std::move(read);
    } catch (const std::exception &error) {
        if (!self) co_return;
        logFailure("Remembered keys not read: ", errorOf(error));
    }
    Q_EMIT changed();
}

QString SendService::idOf(const QString &id) const
{
    if (!_data || !_data->store()) return id;
    return _data->store()->storedIdOf(id).value_or(id);
}

QCoro::Task<wire::SendCreatedInfo> SendService::create(QString email, vault::TransferSelection selection, bool move,
                                                       bool secrets)
{
    QPointer<SendService> self(this);
    auto flushing = _data->flush();
    co_await std::move(flushing);
    if (!self || !_data) throw std::runtime_error("the vault was closed");
    BuildOptions options;
    options.idOf = [this](const QString &id) { return idOf(id); };
    SendPackage built = buildSendPackage(*_data, selection, move, secrets, options);
    auto creating = core().create(email.trimmed(), std::move(built.package), built.note, quint32(built.hostCount));
    wire::SendCreatedInfo info = co_await std::move(creating);
    if (self) refresh();
    co_return info;
}

QCoro::Task<ReceivedPackage> SendService::open(QString id, QString email)
{
    auto opening = core().open(id, email);
    wire::OpenedSendItem opened;
    try {
        opened = co_await std::move(opening);
    } catch (const std::exception &e) {
        // A copy the core cannot unseal, or whose signature does not hold, is no readable copy.
        if (sendErrorCode(e) == QStringLiteral("send_unreadable")) throw SendFormatError();
        throw;
    }
    std::optional<ReceivedPackage> package = ReceivedPackage::parse(opened.package);
    if (!package) throw SendFormatError();
    ReceivedPackage result = std::move(*package);
    co_return result;
}

QCoro::Task<bool> SendService::imported(QString id)
{
    if (_finishing.contains(QStringLiteral("imported:") + id)) co_return true;
    try {
        auto reading = core().markGet(id);
        const std::optional<QString> value = co_await std::move(reading);
        co_return value == importedMark;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<void> SendService::markImported(QString id)
{
    // Remembered here too: a store that refuses the mark still keeps a retried accept of this
    // service's life from adding the copy twice.
    _finishing.insert(QStringLiteral("imported:") + id);
    try {
        auto writing = core().markSet(id, importedMark);
        co_await std::move(writing);
    } catch (const std::exception &error) {
        logFailure("Send not marked: ", errorOf(error));
    }
}

QCoro::Task<void> SendService::accept(QString id, ReceivedPackage package, std::optional<QString> groupId,
                                      std::optional<QString> groupName, std::optional<QString> vaultId)
{
    QPointer<SendService> self(this);
    auto asking = imported(id);
    const bool already = co_await std::move(asking);
    if (!self || !_data) co_return;
    if (!already) {
        std::shared_ptr<vault::HostGroup> made;
        if (groupName && !groupName->trimmed().isEmpty()) {
            made = std::make_shared<vault::HostGroup>();
            made->vaultId = vaultId;
            made->label = groupName->trimmed();
            groupId = made->id;
            // Added with the package, so that a package that fails to apply leaves no empty group.
            _data->groups.push_back(made);
        }
        try {
            applyReceived(*_data, package, groupId, vaultId);
        } catch (...) {
            if (made) {
                auto &groups = _data->groups;
                groups.erase(std::remove(groups.begin(), groups.end(), made), groups.end());
            }
            throw;
        }
        auto marking = markImported(id);
        co_await std::move(marking);
        if (!self || !_sync) co_return;
        auto syncing = _sync->syncNow();
        co_await std::move(syncing);
        if (!self) co_return;
    }
    auto accepting = core().accept(id);
    co_await std::move(accepting);
    if (!self) co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> SendService::decline(QString id, bool block)
{
    QPointer<SendService> self(this);
    auto declining = core().decline(id, block);
    co_await std::move(declining);
    if (!self) co_return;
    auto refreshing = refresh(block);
    co_await std::move(refreshing);
}

QCoro::Task<void> SendService::withdraw(QString id)
{
    QPointer<SendService> self(this);
    auto withdrawing = core().withdrawSend(id);
    co_await std::move(withdrawing);
    if (!self) co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> SendService::cancelHeld(QString email, std::optional<QString> sendId)
{
    QPointer<SendService> self(this);
    QStringList ids;
    if (sendId) ids << *sendId;
    const auto all = held();
    const auto found = all.find(email.toLower());
    if (found != all.end())
        for (const auto &item : found->second) {
            const QString id = QString::fromStdString(item.id);
            if (!ids.contains(id)) ids << id;
        }
    for (const QString &id : ids) {
        auto withdrawing = core().withdrawSend(id);
        co_await std::move(withdrawing);
        if (!self) co_return;
    }
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> SendService::unblock(QString id)
{
    QPointer<SendService> self(this);
    auto unblocking = core().unblock(id);
    co_await std::move(unblocking);
    if (!self) co_return;
    auto refreshing = refresh(true);
    co_await std::move(refreshing);
}

QCoro::Task<wire::SendKeyCheckItem> SendService::keyCheck(QString email)
{
    auto checking = core().checkKey(email.trimmed());
    wire::SendKeyCheckItem item = co_await std::move(checking);
    co_return item;
}

QCoro::Task<void> SendService::trust(QString email, QString key)
{
    QPointer<SendService> self(this);
    auto trusting = core().trustKey(email.trimmed(), key);
    co_await std::move(trusting);
    if (!self) co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
    if (!self) co_return;
    auto contacts = refreshContacts();
    co_await std::move(contacts);
}

QCoro::Task<void> SendService::trustSender(QString senderId, QString email, QString key)
{
    QPointer<SendService> self(this);
    auto trusting = core().trustSenderKey(senderId, email, key);
    co_await std::move(trusting);
    if (!self) co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
    if (!self) co_return;
    auto contacts = refreshContacts();
    co_await std::move(contacts);
}

QCoro::Task<void> SendService::forget(QString email)
{
    QPointer<SendService> self(this);
    auto forgetting = core().forgetKey(email);
    co_await std::move(forgetting);
    if (!self) co_return;
    auto contacts = refreshContacts();
    co_await std::move(contacts);
}

bool SendService::seen(const SendNote &note) const
{
    QSet<QString> ids(note.hosts.begin(), note.hosts.end());
    for (const QString &id : note.groups) ids.insert(id);
    auto any = [&](const auto &list) {
        for (const auto &item : list)
            if (ids.contains(idOf(item->id))) return true;
        return false;
    };
    return any(_data->hosts) || any(_data->trashedHosts) || any(_data->groups) || any(_data->trashedGroups);
}

QCoro::Task<void> SendService::finishMoves()
{
    QPointer<SendService> self(this);
    const std::vector<wire::OutgoingSendItem> outgoing = _outgoing;
    for (const auto &item : outgoing) {
        if (item.status != "accepted" || item.doneAt) continue;
        const QString id = QString::fromStdString(item.id);
        if (_finishing.contains(id)) continue;
        const std::optional<QString> text = item.note ? std::optional<QString>(QString::fromStdString(*item.note))
                                                      : std::nullopt;
        const std::optional<SendNote> note = SendNote::parse(text);
        if (!note) continue;
        if (note->move && !seen(*note)) continue;
        _finishing.insert(id);
        try {
            if (note->move) finishMove(*_data, *note, [this](const QString &itemId) { return idOf(itemId); });
            auto marking = core().markDone(id);
            co_await std::move(marking);
        } catch (const std::exception &error) {
            if (!self) co_return;
            _finishing.remove(id);
            logFailure("Move not finished: ", errorOf(error));
        }
        if (!self) co_return;
    }
}

} // namespace sending
