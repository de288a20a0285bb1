#pragma once

// One container in depth for its page: the inspection, read once, and while the container runs
// and is not paused its CPU and memory every 5 s, from one loop on the server that runs only
// while the page is visible, the app unlocked and on screen. Made by the page, which disposes
// it; every command goes through the containers model (its access, run port and sudo input).

#include "data/containers/DockerContainer.h"
#include "data/containers/DockerDetail.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace stats {
class LiveRun;
}

namespace containers {

class ContainersModel;

class ContainerDetail final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype clipAt = 2000;

    ContainerDetail(ContainersModel &model, const DockerContainer &container, QObject *parent = nullptr);
    ~ContainerDetail() override;
    ContainerDetail(const ContainerDetail &) = delete;
    ContainerDetail &operator=(const ContainerDetail &) = delete;

    // The page wants the loop; called once.
    void watch();
    void setVisible(bool visible);
    // The container's newest record: a start or stop changes whether statistics are read.
    void follow(const DockerContainer &container);
    void dispose();
    // Re-applies the visibility (the app lock changed).
    void lockChanged();

    const QString &id() const { return _id; }
    bool following() const { return _follow; }
    const std::optional<ContainerInspect> &inspect() const { return _inspect; }
    const std::optional<ContainerStats> &stats() const { return _stats; }
    // Shown instead of the inspection; environment values masked.
    const std::optional<QString> &error() const { return _error; }
    bool visible() const { return _visible; }
    bool disposed() const { return _disposed; }
    std::optional<uint64_t> runId() const;

    // One piece of a run's output and the end of a run (the run's callbacks; tests call them).
    struct Run;

Q_SIGNALS:
    void changed();

private:
    std::optional<uint64_t> start();
    void apply();
    void output(Run &run, const QString &piece);
    void ended(Run &run, const QString &whole, const std::optional<QString> &error);
    void setError(const QString &text);

    QPointer<ContainersModel> _model;
    QString _id;
    bool _follow;
    std::optional<ContainerInspect> _inspect;
    std::optional<ContainerStats> _stats;
    std::optional<QString> _error;
    bool _visible = true;
    bool _disposed = false;
    stats::LiveRun *_live = nullptr;
};

} // namespace containers
