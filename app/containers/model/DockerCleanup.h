#pragma once

// The clean-up of one server for its page: how much each kind of leftover takes, the kinds the
// user chose, the unused images and volumes that would go (listed on demand), the prune run and
// the space it freed. Owned by its page, disposed with it; every command goes through the
// containers model (its access, run port and sudo input), and a read-only host never prunes.

#include "data/containers/DockerDiskUse.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace containers {

class ContainersModel;
class DockerResources;

class DockerCleanup final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds pruneWithin{600};

    DockerCleanup(ContainersModel &model, QObject *parent = nullptr);
    ~DockerCleanup() override;
    DockerCleanup(const DockerCleanup &) = delete;
    DockerCleanup &operator=(const DockerCleanup &) = delete;

    QCoro::Task<void> load();
    // The failure text; none on success and when refused.
    QCoro::Task<std::optional<QString>> run();
    void toggle(PruneKind kind);
    // Opens or closes the list of unused images or volumes, loading it the first time.
    void toggleShown(PruneKind kind);
    void dispose();

    std::vector<PruneKind> kinds() const;
    std::optional<DiskUse> of(PruneKind kind) const;
    DockerResources *list(PruneKind kind) const;
    bool canClean(PruneKind kind) const;
    int unused(PruneKind kind) const;
    // Bytes the chosen kinds would free by the runtime's figures.
    double preview() const;
    bool needsAsking() const;
    bool readOnly() const;

    bool loading() const { return _loading; }
    bool running() const { return _running; }
    const std::optional<QString> &error() const { return _error; }
    const std::vector<DiskUse> &uses() const { return _uses; }
    int unusedNetworks() const { return _unusedNetworks; }
    const std::set<PruneKind> &chosen() const { return _chosen; }
    const std::set<PruneKind> &shown() const { return _shown; }
    const std::optional<double> &freed() const { return _freed; }
    bool disposed() const { return _disposed; }

Q_SIGNALS:
    void changed();
    void loadEnded();

private:
    void notify();
    double reclaimableOf(const std::set<PruneKind> &kinds) const;

    QPointer<ContainersModel> _model;
    bool _loading = false;
    bool _running = false;
    std::optional<QString> _error;
    std::vector<DiskUse> _uses;
    int _unusedNetworks = 0;
    std::set<PruneKind> _chosen;
    bool _defaulted = false;
    std::optional<double> _freed;
    std::map<PruneKind, QPointer<DockerResources>> _lists;
    std::set<PruneKind> _shown;
    bool _disposed = false;
};

} // namespace containers
