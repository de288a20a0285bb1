#pragma once

// Doubles of the core for the editor's models: a file history store in memory and a file on a
// scripted server.

#include "data/editor/EditSession.h"
#include "data/editor/FileHistory.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace editor_doubles {

using namespace editor;

struct MemoryStore final : FileHistoryStore {
    struct Kept {
        FileVersion version;
        QByteArray bytes;
        QString path, serverId;
    };
    QList<Kept> kept; // newest first, as the core lists them
    int next = 0;

    QCoro::Task<void> prepare(qint64) override { co_return; }
    QCoro::Task<FileVersion> add(qint64 nowMs, QByteArray bytes, QString path, QString serverId,
                                 QString serverLabel) override
    {
        FileVersion v{QStringLiteral("v%1").arg(++next), serverLabel, QDateTime::fromMSecsSinceEpoch(nowMs),
                      bytes.size()};
        kept.prepend({v, bytes, path, serverId});
        co_return v;
    }
    QCoro::Task<QList<FileVersion>> list(std::optional<QString> path, std::optional<QString> serverId) override
    {
        QList<FileVersion> out;
        for (const auto &k : kept)
            if ((!path || k.path == *path) && (!serverId || k.serverId == *serverId)) out.append(k.version);
        co_return out;
    }
    QCoro::Task<QByteArray> read(QString id) override
    {
        for (const auto &k : kept)
            if (k.version.id == id) co_return k.bytes;
        throw std::runtime_error("this version is no longer kept");
    }
    QCoro::Task<void> clear() override
    {
        kept.clear();
        co_return;
    }
    QCoro::Task<qint64> usedBytes() override
    {
        qint64 sum = 0;
        for (const auto &k : kept) sum += k.bytes.size();
        co_return sum;
    }
    QList<QByteArray> keptBytes() const
    {
        QList<QByteArray> out;
        for (const auto &k : kept) out.append(k.bytes);
        return out;
    }
};

inline wire::EditFile fileOf(const QString &path, const QByteArray &content, uint64_t stampId)
{
    wire::EditFile f;
    f.path = path.toStdString();
    f.item.name = path.section(QLatin1Char('/'), -1).toStdString();
    f.item.path = f.path;
    f.item.size = uint64_t(content.size());
    f.content.assign(content.cbegin(), content.cend());
    f.stamp.field0 = stampId;
    return f;
}

// One file on a server that another person may change: a save with an old stamp meets the change.
struct ServerFile final : EditBackend {
    QByteArray onServer = "v1\n";
    uint64_t stampId = 1;
    bool gone = false;
    // Instead of the file: the open fails with this message, or the file is this many bytes.
    std::optional<std::string> openError;
    std::optional<uint64_t> tooLarge;
    QList<std::optional<wire::EditStamp>> sentStamps;
    QList<SaveWay> ways;
    QList<QByteArray> written;
    // Answers given before any write, in order (refusals, owner changes).
    QList<wire::EditSave> scripted;
    int writes = 0;

    // Someone else writes the file.
    void changeThere(const QByteArray &content)
    {
        onServer = content;
        ++stampId;
    }

    QCoro::Task<wire::EditOpen> open(QString path) override
    {
        if (openError) throw std::runtime_error(*openError);
        if (tooLarge) co_return wire::EditOpenTooLarge{path.toStdString(), *tooLarge};
        co_return wire::EditOpenOpened{fileOf(path, onServer, stampId)};
    }
    QCoro::Task<wire::EditSave> save(QString path, QByteArray bytes, std::optional<wire::EditStamp> stamp,
                                     SaveWay way) override
    {
        sentStamps.append(stamp);
        ways.append(way);
        if (!scripted.isEmpty()) co_return scripted.takeFirst();
        if (stamp && (gone || stamp->field0 != stampId)) {
            if (gone) co_return wire::EditSaveChanged{std::nullopt};
            co_return wire::EditSaveChanged{fileOf(path, onServer, stampId)};
        }
        ++writes;
        written.append(bytes);
        gone = false;
        changeThere(bytes);
        const wire::EditFile f = fileOf(path, bytes, stampId);
        co_return wire::EditSaveSaved{f.item, f.stamp};
    }
    QCoro::Task<wire::EditFile> create(QString path) override { co_return fileOf(path, {}, ++stampId); }
};

} // namespace editor_doubles
