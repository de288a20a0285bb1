#pragma once

// The followed log of one container or of a Compose project: one run of `logs -f` through the
// containers model, its lines kept in a bounded window (5,000 lines, 4,194,304 characters, a line
// cut at 16,384) so that a chatty container cannot grow memory without bound. Never restarted:
// the page makes a new one. Stopping it cancels its run on the server.

#include "data/containers/DockerCli.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace containers {

class ContainersModel;

class ContainerLog final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype mostLines = 5000;
    static constexpr qsizetype mostCharacters = 4194304;
    static constexpr qsizetype longestLine = 16384;

    using Command = std::function<QString(const DockerCli &)>;

    ContainerLog(ContainersModel &model, QString title, Command command, QObject *parent = nullptr);
    ~ContainerLog() override;
    ContainerLog(const ContainerLog &) = delete;
    ContainerLog &operator=(const ContainerLog &) = delete;

    void start();
    // Once: cancels the run; its output and end are ignored from then on.
    void stop();
    void dispose();

    // Complete lines and, when there is one, the unfinished last line.
    QString text() const;
    const QString &title() const { return _title; }
    const std::deque<QString> &lines() const
    {
        settle();
        return _lines;
    }
    const QString &partial() const
    {
        settle();
        return _partial;
    }
    qsizetype heldCharacters() const
    {
        settle();
        return _held;
    }
    bool running() const { return _running; }
    bool ended() const { return _ended; }
    bool stopped() const { return _stopped; }
    const std::optional<QString> &error() const { return _error; }
    std::optional<uint64_t> runId() const { return _runId; }

    // One piece of the run's output (the run's callback; tests feed it directly).
    void add(const QString &piece);

Q_SIGNALS:
    void changed();

private:
    // Pieces wait whole until the window is read or they hold the window's characters: a chatty
    // log brings far more lines between two readings than the window keeps, and only the lines
    // that stay are made.
    void settle() const;
    void splitLines(const QString &piece, qsizetype from) const;
    void push(QString line) const;
    void trim() const;

    QPointer<ContainersModel> _model;
    QString _title;
    Command _command;
    mutable std::deque<QString> _lines;
    mutable qsizetype _held = 0;
    mutable QString _partial;
    mutable QStringList _waiting;
    mutable qsizetype _waitingCharacters = 0;
    mutable qsizetype _waitingLines = 0;
    bool _running = false;
    bool _ended = false;
    bool _stopped = false;
    bool _disposed = false;
    std::optional<QString> _error;
    std::optional<uint64_t> _runId;
};

} // namespace containers
