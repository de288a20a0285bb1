#include "data/editor/EditSession.h"

#include "core_api/ShownText.h"
#include "core_api/modules/Edit.h"
#include "data/files/FolderPaths.h"

#include <QDebug>
#include <QPointer>

#include <limits>

namespace editor {

namespace {

std::vector<uint8_t> toVector(const QByteArray &bytes) { return {bytes.cbegin(), bytes.cend()}; }
QByteArray toBytes(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QString lastSegment(const QString &path) { return path.section(QLatin1Char('/'), -1); }

} // namespace

QCoro::Task<wire::EditOpen> RemoteEditBackend::open(QString path)
{
    const std::string target = path.toStdString();
    co_return co_await core::edit::fsEditOpen(_connectionId, target, kLimit);
}

QCoro::Task<wire::EditSave> RemoteEditBackend::save(QString path, QByteArray bytes,
                                                    std::optional<wire::EditStamp> stamp, SaveWay way)
{
    const std::string target = path.toStdString();
    const std::vector<uint8_t> content = toVector(bytes);
    co_return co_await core::edit::fsEditSave(_connectionId, target, content, stamp, uint8_t(way), kLimit);
}

QCoro::Task<wire::EditFile> RemoteEditBackend::create(QString path)
{
    const std::string target = path.toStdString();
    co_return co_await core::edit::fsCreateFile(_connectionId, target);
}

EditSession::EditSession(std::shared_ptr<EditBackend> backend, QString path_, bool isProduction_, QString serverId_,
                         QString serverLabel_, FileHistory *history, QObject *parent)
    : QObject(parent), serverId(std::move(serverId_)), serverLabel(std::move(serverLabel_)),
      isProduction(isProduction_), path(std::move(path_)), _backend(std::move(backend)),
      _history(history ? history : &FileHistory::shared())
{ }

QCoro::Task<std::unique_ptr<EditSession>> EditSession::create(std::shared_ptr<EditBackend> backend, QString folder,
                                                              QString name, bool isProduction, QString serverId,
                                                              QString serverLabel, FileHistory *history)
{
    const QString path = files::joinPath(folder, name);
    const wire::EditFile file = co_await backend->create(path);
    auto session = std::make_unique<EditSession>(backend, path, isProduction, std::move(serverId),
                                                 std::move(serverLabel), history);
    session->take(file);
    session->isNew = true;
    co_return session;
}

QString EditSession::fileName() const { return lastSegment(path); }

void EditSession::take(const wire::EditFile &file)
{
    path = QString::fromStdString(file.path);
    item = file.item;
    stamp = file.stamp;
    bytes = toBytes(file.content);
    size = bytes.size();
    if (auto decoded = decodeText(bytes, fileName())) {
        text = std::move(decoded->text);
        nextFormat = decoded->format;
        state = EditState::ready;
    } else {
        state = EditState::notText;
    }
}

QCoro::Task<void> EditSession::load()
{
    state = EditState::loading;
    error.reset();
    _serverNow.reset();
    emit changed();
    // The screen that shows the session may close it while the core answers.
    QPointer<EditSession> self(this);
    try {
        const wire::EditOpen answer = co_await _backend->open(path);
        if (!self) co_return;
        if (const auto *opened = std::get_if<wire::EditOpenOpened>(&answer)) {
            take(opened->field0);
        } else if (const auto *large = std::get_if<wire::EditOpenTooLarge>(&answer)) {
            size = large->size > uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                              : qint64(large->size);
            state = EditState::tooLarge;
        } else {
            state = EditState::notAFile;
        }
    } catch (const std::exception &e) {
        if (!self) co_return;
        state = EditState::failed;
        error = core::shownError(e, core::ShownLines::first);
    }
    emit changed();
}

QCoro::Task<SaveResult> EditSession::saveBytes(QByteArray written, bool force, SaveWay way,
                                               std::optional<QString> newText, std::optional<TextFormat> newFormat)
{
    // An overwrite after a conflict keeps the server's newer content, so that the other change can
    // be brought back; the session's own bytes were kept by the attempt that met the conflict.
    QPointer<EditSession> self(this);
    const bool keepServer = force && _serverNow.has_value();
    if (keepServer || !(isNew && bytes.isEmpty())) {
        try {
            const QByteArray replaced = keepServer ? *_serverNow : bytes;
            co_await _history->keep(replaced, path, serverId, serverLabel);
        } catch (const std::exception &e) {
            if (!self) co_return SaveFailed{QStringLiteral("closed")};
            qDebug() << "Earlier version not kept:" << e.what();
        }
    }
    wire::EditSave answer;
    try {
        // Named, not a temporary of the awaited call: GCC 12 destroys such temporaries twice.
        std::optional<wire::EditStamp> sent;
        if (!force) sent = stamp;
        if (!self) co_return SaveFailed{QStringLiteral("closed")};
        answer = co_await _backend->save(path, written, std::move(sent), way);
    } catch (const std::exception &e) {
        co_return SaveFailed{core::shownError(e, core::ShownLines::first)};
    }
    if (!self) co_return SaveFailed{QStringLiteral("closed")};
    if (auto *saved = std::get_if<wire::EditSaveSaved>(&answer)) {
        item = saved->item;
        stamp = saved->stamp;
        bytes = written;
        size = bytes.size();
        isNew = false;
        _serverNow.reset();
        if (newText) {
            text = *newText;
            nextFormat = newFormat.value_or(nextFormat);
        } else if (auto decoded = decodeText(bytes, fileName())) {
            text = std::move(decoded->text);
            nextFormat = decoded->format;
        }
        emit changed();
        co_return SaveDone{};
    }
    if (auto *changedThere = std::get_if<wire::EditSaveChanged>(&answer)) {
        if (!changedThere->current) {
            _serverNow.reset();
            co_return SaveConflict{std::nullopt, true};
        }
        _serverNow = toBytes(changedThere->current->content);
        auto decoded = decodeText(toBytes(changedThere->current->content), fileName());
        co_return SaveConflict{decoded ? std::optional<QString>(decoded->text) : std::nullopt, false};
    }
    if (std::holds_alternative<wire::EditSavePermissionDenied>(answer)) co_return SaveRefused{false, item};
    if (auto *folder = std::get_if<wire::EditSaveFolderNotWritable>(&answer))
        co_return SaveRefused{true, folder->item ? folder->item : item};
    const auto &owner = std::get<wire::EditSaveOwnerWouldChange>(answer);
    co_return SaveOwnerWouldChange{owner.uid};
}

QCoro::Task<std::optional<SaveFailed>> EditSession::loadBeforeRestore()
{
    QPointer<EditSession> self(this);
    wire::EditOpen answer;
    try {
        answer = co_await _backend->open(path);
    } catch (const std::exception &e) {
        co_return SaveFailed{core::shownError(e, core::ShownLines::first)};
    }
    if (!self) co_return SaveFailed{QStringLiteral("closed")};
    if (const auto *opened = std::get_if<wire::EditOpenOpened>(&answer)) {
        take(opened->field0);
        error.reset();
        emit changed();
        co_return std::nullopt;
    }
    if (const auto *large = std::get_if<wire::EditOpenTooLarge>(&answer)) {
        const qint64 reported = large->size > uint64_t(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(large->size);
        co_return SaveFailed{QString(), SaveFailed::Reason::tooLarge, reported};
    }
    co_return SaveFailed{QString(), SaveFailed::Reason::notAFile};
}

QCoro::Task<SaveResult> EditSession::restore(FileVersion version)
{
    if (state != EditState::ready && state != EditState::notText) {
        if (std::optional<SaveFailed> failed = co_await loadBeforeRestore()) co_return *failed;
    }
    QPointer<EditSession> self(this);
    QByteArray kept;
    try {
        kept = co_await _history->read(version.id);
    } catch (const std::exception &e) {
        co_return SaveFailed{core::shownError(e, core::ShownLines::first)};
    }
    if (!self) co_return SaveFailed{QStringLiteral("closed")};
    co_return co_await saveBytes(kept, false, SaveWay::replace);
}

QCoro::Task<QList<FileVersion>> EditSession::versions() { return _history->versions(path, serverId); }

QCoro::Task<std::optional<QString>> EditSession::versionText(FileVersion version)
{
    const QByteArray kept = co_await _history->read(version.id);
    auto decoded = decodeText(kept, fileName());
    if (!decoded) co_return std::nullopt;
    {
        auto kept = decoded->text;
        co_return kept;
    }
}

} // namespace editor
