#pragma once

// One kind of a server's images, volumes or networks for one page: the listing read through the
// containers model (its access, run port and sudo input), and removals, each asked for by the
// page and refused on a read-only host. Owned by its page, disposed with it.

#include "data/containers/DockerResourceLists.h"
#include "data/containers/DockerUpdates.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace containers {

class ContainersModel;

class DockerResources final : public QObject {
    Q_OBJECT

public:
    DockerResources(ContainersModel &model, DockerKind kind, QObject *parent = nullptr);
    DockerResources(const DockerResources &) = delete;
    DockerResources &operator=(const DockerResources &) = delete;

    static constexpr std::chrono::seconds checkWithin{240};
    static constexpr int mostChecked = 30;

    QCoro::Task<void> load();
    // Asks the registries of the first 30 tagged images whether a newer image exists (images only).
    QCoro::Task<void> checkUpdates();
    // The failure text; none on success and when refused.
    QCoro::Task<std::optional<QString>> remove(QString value);
    void dispose();

    DockerKind kind() const { return _kind; }
    bool loading() const { return _loading; }
    bool loaded() const { return _loaded; }
    const std::optional<QString> &error() const { return _error; }
    const std::vector<DockerImage> &images() const { return _images; }
    const std::vector<DockerVolume> &volumes() const { return _volumes; }
    const std::vector<DockerNetwork> &networks() const { return _networks; }
    const std::set<QString> &removing() const { return _removing; }
    // By image reference; replaced by each successful check.
    const std::map<QString, ImageUpdate> &updates() const { return _updates; }
    bool checking() const { return _checking; }
    int updatesAvailable() const;
    // The references a check asks about, in list order.
    QStringList checkedRefs() const;
    int count() const;
    bool readOnly() const;

Q_SIGNALS:
    void changed();

private:
    void notify();

    QPointer<ContainersModel> _model;
    DockerKind _kind;
    bool _loading = false;
    bool _loaded = false;
    bool _disposed = false;
    std::optional<QString> _error;
    std::vector<DockerImage> _images;
    std::vector<DockerVolume> _volumes;
    std::vector<DockerNetwork> _networks;
    std::set<QString> _removing;
    std::map<QString, ImageUpdate> _updates;
    bool _checking = false;
};

} // namespace containers
