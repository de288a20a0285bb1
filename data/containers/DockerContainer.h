#pragma once

// A container as the runtime's `ps` lists it, with the values the pages derive from it, and the
// grouping of containers by their Compose project.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace containers {

enum class ContainerHealth { none, healthy, unhealthy, starting };
enum class ContainerState { running, paused, restarting, unhealthy, stopped };

struct DockerContainer {
    QString id;
    QString name;
    QString image;
    QString status;
    bool running = false; // paused and restarting containers count as up
    bool paused = false;
    bool restarting = false;
    ContainerHealth health = ContainerHealth::none;
    QStringList ports; // "host:container" and "/protocol" when not TCP
    std::map<QString, QString> labels;

    ContainerState state() const;
    // The Compose labels: service, working folder and files.
    std::optional<QString> service() const;
    std::optional<QString> composeDir() const;
    QStringList composeFiles() const;
    // The Compose project label, trimmed; none when blank.
    std::optional<QString> project() const;
    // The status without its health and pause notes.
    QString shortStatus() const;
    QString shortImage() const;
};

struct ContainerGroup {
    std::optional<QString> project;
    std::vector<DockerContainer> containers;
};

// The image name without the default registry's prefixes, or a short id.
QString shortImageName(const QString &image);

} // namespace containers
