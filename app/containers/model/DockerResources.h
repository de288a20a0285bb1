#pragma once

// One kind of a server's images, volumes or networks for one page: the listing read through the
// containers model (its access, run port and sudo input), and removals, each asked for by the
// page and refused on a read-only host. Owned by its page, disposed with it.

#include "data/containers/DockerResourceLists.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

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

    QCoro::Task<void> load();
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
};

} // namespace containers
