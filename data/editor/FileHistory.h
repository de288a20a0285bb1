#pragma once

// The editor's history of earlier file versions on this device: every save first keeps the
// content it is about to replace. FileHistory stores nothing itself: it drives the store the core
// keeps sealed under this device's local key in "file-history" of the application-support folder,
// prepared once per run on first use (opened, then pruned by the limits at the current time); a
// failed preparation is tried again by the next operation, and operations issued while it runs
// wait for the same one. One instance is shared by the edit sessions, the history screens and the
// settings row; it notifies `changed` after each keep and clear.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace wire {
struct FileVersionItem;
}

namespace editor {

// One kept version as the app shows it.
struct FileVersion {
    QString id;
    QString serverLabel; // the host's title when the version was kept
    QDateTime time;      // local time of the save that replaced it
    qint64 size = 0;     // bytes of the kept content

    static FileVersion from(const wire::FileVersionItem &item);
    bool operator==(const FileVersion &) const = default;
};

// The store's limits, the only ones the app sends.
inline constexpr uint32_t kHistoryVersionsPerFile = 50;
inline constexpr uint32_t kHistoryDays = 30;
inline constexpr uint64_t kHistoryBytes = 104'857'600;

// What the history needs of its store: the core's sealed store, or a double in tests.
class FileHistoryStore {
public:
    virtual ~FileHistoryStore() = default;
    // Opens the store and applies the limits once at `nowMs`.
    virtual QCoro::Task<void> prepare(qint64 nowMs) = 0;
    virtual QCoro::Task<FileVersion> add(qint64 nowMs, QByteArray bytes, QString path, QString serverId,
                                         QString serverLabel) = 0;
    virtual QCoro::Task<QList<FileVersion>> list(std::optional<QString> path, std::optional<QString> serverId) = 0;
    virtual QCoro::Task<QByteArray> read(QString versionId) = 0;
    virtual QCoro::Task<void> clear() = 0;
    virtual QCoro::Task<qint64> usedBytes() = 0;

    // The core's store in `<application support>/file-history` under the local key.
    static std::shared_ptr<FileHistoryStore> sealed();
};

class FileHistory final : public QObject {
    Q_OBJECT
public:
    struct Usage {
        qint64 bytes = 0;
        qint64 count = 0;
    };

    explicit FileHistory(std::shared_ptr<FileHistoryStore> store, QObject *parent = nullptr);
    // The app's one history over the sealed store, made on first use.
    static FileHistory &shared();

    // Keeps `bytes` as a version of the file, unless they equal its newest version, which is then
    // the answer.
    QCoro::Task<FileVersion> keep(QByteArray bytes, QString path, QString serverId, QString serverLabel);
    // The versions of one file on one host, in the store's order (newest first).
    QCoro::Task<QList<FileVersion>> versions(QString path, QString serverId);
    QCoro::Task<QByteArray> read(QString versionId);
    QCoro::Task<void> clear();
    QCoro::Task<Usage> usage();

    // Milliseconds since the epoch; tests set a clock.
    void setClock(std::function<qint64()> nowMs) { _nowMs = std::move(nowMs); }

signals:
    void changed();
    void preparationEnded();

private:
    QCoro::Task<void> prepare();

    std::shared_ptr<FileHistoryStore> _store;
    std::function<qint64()> _nowMs;
    bool _prepared = false;
    bool _preparing = false;
    std::optional<QString> _preparationError;
};

} // namespace editor
