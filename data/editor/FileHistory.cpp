#include "data/editor/FileHistory.h"

#include "core_api/ShownText.h"
#include "core_api/modules/Edit.h"
#include "core_api/modules/Vault.h"
#include "core_api/wire/records/EditRecords.h"
#include "data/AppFolders.h"
#include "data/NextEmission.h"

#include <limits>
#include <stdexcept>

namespace editor {

namespace {

wire::FileHistoryLimits limits() { return {kHistoryVersionsPerFile, kHistoryDays, kHistoryBytes}; }

qint64 clamped(uint64_t value)
{
    return value > uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
}

std::optional<std::string> utf8(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    return text->toStdString();
}

class SealedStore final : public FileHistoryStore {
public:
    QCoro::Task<void> prepare(qint64 nowMs) override
    {
        const QString folder = appdata::AppFolders::applicationSupport() + QStringLiteral("/file-history");
        const std::vector<uint8_t> key = co_await core::vault::keychainLocalKeyRef();
        const std::string where = folder.toStdString();
        co_await core::edit::fileHistoryInit(where, key);
        const wire::FileHistoryLimits bounds = limits();
        co_await core::edit::fileHistoryEnforce(nowMs, bounds);
    }
    QCoro::Task<FileVersion> add(qint64 nowMs, QByteArray bytes, QString path, QString serverId,
                                 QString serverLabel) override
    {
        const std::vector<uint8_t> content(bytes.cbegin(), bytes.cend());
        const std::string id = serverId.toStdString(), label = serverLabel.toStdString(), file = path.toStdString();
        const wire::FileHistoryLimits bounds = limits();
        const wire::FileVersionItem item = co_await core::edit::fileHistoryAdd(id, label, file, content, nowMs, bounds);
        co_return FileVersion::from(item);
    }
    QCoro::Task<QList<FileVersion>> list(std::optional<QString> path, std::optional<QString> serverId) override
    {
        const std::optional<std::string> server = utf8(serverId), file = utf8(path);
        const auto items = co_await core::edit::fileHistoryList(server, file);
        QList<FileVersion> out;
        out.reserve(qsizetype(items.size()));
        for (const auto &item : items) out.append(FileVersion::from(item));
        co_return out;
    }
    QCoro::Task<QByteArray> read(QString versionId) override
    {
        const std::string id = versionId.toStdString();
        const std::vector<uint8_t> bytes = co_await core::edit::fileHistoryRead(id);
        co_return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }
    QCoro::Task<void> clear() override { co_await core::edit::fileHistoryClear(); }
    QCoro::Task<qint64> usedBytes() override { co_return clamped(co_await core::edit::fileHistoryUsedBytes()); }
};

qint64 systemNowMs()
{
    // Whole milliseconds, rounded down.
    return QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
}

} // namespace

FileVersion FileVersion::from(const wire::FileVersionItem &item)
{
    FileVersion v;
    v.id = QString::fromStdString(item.id);
    v.serverLabel = QString::fromStdString(item.serverLabel);
    v.time = QDateTime::fromMSecsSinceEpoch(item.savedAt).toLocalTime();
    v.size = clamped(item.size);
    return v;
}

std::shared_ptr<FileHistoryStore> FileHistoryStore::sealed() { return std::make_shared<SealedStore>(); }

FileHistory::FileHistory(std::shared_ptr<FileHistoryStore> store, QObject *parent)
    : QObject(parent), _store(std::move(store)), _nowMs(systemNowMs)
{ }

FileHistory &FileHistory::shared()
{
    // Lives for the whole run; never destroyed, as core replies may still arrive at exit.
    static auto *history = new FileHistory(FileHistoryStore::sealed());
    return *history;
}

QCoro::Task<void> FileHistory::prepare()
{
    if (_prepared) co_return;
    if (_preparing) {
        // Waits for the preparation under way instead of starting another.
        co_await appdata::nextEmission(this, &FileHistory::preparationEnded);
        if (_prepared) co_return;
        throw std::runtime_error(
            _preparationError.value_or(QStringLiteral("the file history is not open")).toStdString());
    }
    _preparing = true;
    _preparationError.reset();
    try {
        co_await _store->prepare(_nowMs());
        _prepared = true;
    } catch (const std::exception &e) {
        _preparationError = core::shownError(e);
    }
    _preparing = false;
    emit preparationEnded();
    if (!_prepared) throw std::runtime_error(_preparationError->toStdString());
}

QCoro::Task<FileVersion> FileHistory::keep(QByteArray bytes, QString path, QString serverId, QString serverLabel)
{
    co_await prepare();
    // Content the file's newest version already holds is not kept again: a retried save or a
    // question answered twice would otherwise push real versions out of the per-file limit.
    {
        std::optional<QString> file = path, server = serverId;
        const QList<FileVersion> kept = co_await _store->list(std::move(file), std::move(server));
        if (!kept.isEmpty() && kept.first().size == bytes.size()) {
            const FileVersion newest = kept.first();
            const QByteArray held = co_await _store->read(newest.id);
            if (held == bytes) co_return newest;
        }
    }
    FileVersion version = co_await _store->add(_nowMs(), std::move(bytes), std::move(path), std::move(serverId),
                                               std::move(serverLabel));
    emit changed();
    co_return version;
}

QCoro::Task<QList<FileVersion>> FileHistory::versions(QString path, QString serverId)
{
    co_await prepare();
    std::optional<QString> file = std::move(path), server = std::move(serverId);
    co_return co_await _store->list(std::move(file), std::move(server));
}

QCoro::Task<QByteArray> FileHistory::read(QString versionId)
{
    co_await prepare();
    co_return co_await _store->read(std::move(versionId));
}

QCoro::Task<void> FileHistory::clear()
{
    co_await prepare();
    co_await _store->clear();
    emit changed();
}

QCoro::Task<FileHistory::Usage> FileHistory::usage()
{
    co_await prepare();
    Usage usage;
    usage.bytes = co_await _store->usedBytes();
    std::optional<QString> anyFile, anyServer;
    const QList<FileVersion> all = co_await _store->list(std::move(anyFile), std::move(anyServer));
    usage.count = all.size();
    co_return usage;
}

} // namespace editor
