#pragma once

// One remote file opened for editing: its bytes loaded over a side connection through the core,
// the editable text made of them, and the writes back, each of which first keeps the bytes it
// replaces in the file history on this device. The session asks no questions: the editor's save
// flow asks them and calls the session again with the user's answer. Everything runs on the UI
// event loop; the screens keep at most one load or save running at a time.

#include "data/editor/FileHistory.h"
#include "data/editor/TextDocument.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/EditRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

namespace editor {

// The way a save writes: safely beside the file (refused when the owner would change), the same
// accepting the new owner, or over the file's own content. The position goes to the core.
enum class SaveWay : uint8_t { replace, replaceAnyOwner, inPlace };

// The file access of one session, over the side connection a file page opened.
class EditBackend {
public:
    virtual ~EditBackend() = default;
    virtual QCoro::Task<wire::EditOpen> open(QString path) = 0;
    virtual QCoro::Task<wire::EditSave> save(QString path, QByteArray bytes, std::optional<wire::EditStamp> stamp,
                                             SaveWay way) = 0;
    virtual QCoro::Task<wire::EditFile> create(QString path) = 0;
};

// The core's edit operations on connection `connectionId`.
class RemoteEditBackend final : public EditBackend {
public:
    // The largest file the editor opens, and writes.
    static constexpr uint64_t kLimit = 5'242'880;

    explicit RemoteEditBackend(std::optional<uint64_t> connectionId) : _connectionId(connectionId) { }
    QCoro::Task<wire::EditOpen> open(QString path) override;
    QCoro::Task<wire::EditSave> save(QString path, QByteArray bytes, std::optional<wire::EditStamp> stamp,
                                     SaveWay way) override;
    QCoro::Task<wire::EditFile> create(QString path) override;

private:
    std::optional<uint64_t> _connectionId;
};

enum class EditState { loading, ready, notText, tooLarge, notAFile, failed };

struct SaveDone { };
// `error`: the core's cleaned message. A restore over a file the session could not load first
// reads it, and fails without a core message when it is too large or not a regular file.
struct SaveFailed {
    enum class Reason { core, tooLarge, notAFile };
    QString error;
    Reason reason = Reason::core;
    qint64 size = 0; // with tooLarge
};
// `folder`: the folder refuses the replacement; else the file itself cannot be written.
struct SaveRefused {
    bool folder = false;
    std::optional<wire::FileItem> item;
};
struct SaveOwnerWouldChange {
    std::optional<uint32_t> uid;
};
// The file changed on the server: its text now (none when not text or gone), and whether it is gone.
struct SaveConflict {
    std::optional<QString> serverText;
    bool gone = false;
};
using SaveResult = std::variant<SaveDone, SaveFailed, SaveRefused, SaveOwnerWouldChange, SaveConflict>;

class EditSession final : public QObject {
    Q_OBJECT
public:
    // Nothing is read until load(). `history` is the app's shared one unless a test gives its own.
    EditSession(std::shared_ptr<EditBackend> backend, QString path, bool isProduction, QString serverId,
                QString serverLabel, FileHistory *history = nullptr, QObject *parent = nullptr);

    // Creates the empty file `name` in `folder` and a session on it, ready and marked new.
    static QCoro::Task<std::unique_ptr<EditSession>> create(std::shared_ptr<EditBackend> backend, QString folder,
                                                            QString name, bool isProduction, QString serverId,
                                                            QString serverLabel, FileHistory *history = nullptr);

    QCoro::Task<void> load();
    // One write attempt of `bytes`; `force` sends no stamp. `text` and `nextFormat` made the bytes;
    // without them the written bytes are decoded.
    QCoro::Task<SaveResult> saveBytes(QByteArray bytes, bool force, SaveWay way, std::optional<QString> text = {},
                                      std::optional<TextFormat> nextFormat = {});
    // Writes an earlier version's exact bytes back. A session that holds no loaded file (still
    // loading, failed, too large, not a file) reads it first, so what is there now is kept in the
    // history and its stamp guards the write.
    QCoro::Task<SaveResult> restore(FileVersion version);
    // The kept versions of this file on this host.
    QCoro::Task<QList<FileVersion>> versions();
    // A version's text; none when its bytes are not text. Read failures propagate.
    QCoro::Task<std::optional<QString>> versionText(FileVersion version);

    bool needsProductionConfirm() const { return isProduction && !productionConfirmed; }
    // The last "/"-separated segment of the path.
    QString fileName() const;

    const QString serverId;
    const QString serverLabel;
    const bool isProduction;
    bool productionConfirmed = false;
    QString path;
    EditState state = EditState::loading;
    std::optional<QString> error;
    qint64 size = 0;
    QString text;
    TextFormat nextFormat;
    std::optional<wire::EditStamp> stamp;
    QByteArray bytes;
    std::optional<wire::FileItem> item;
    bool isNew = false;

signals:
    void changed();

private:
    void take(const wire::EditFile &file);
    // Reads the file for a restore when the session holds none; a failure when it cannot.
    QCoro::Task<std::optional<SaveFailed>> loadBeforeRestore();

    std::shared_ptr<EditBackend> _backend;
    FileHistory *_history;
    // What the server held when the last write met a change there: an overwrite keeps it first.
    std::optional<QByteArray> _serverNow;
};

} // namespace editor
