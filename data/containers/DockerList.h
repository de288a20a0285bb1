#pragma once

// Readers of the runtime's answers: the probe's markers and messages, `ps --format '{{json .}}'`
// (Docker's object per line, Podman's one array), and the classifiers of error output. Pure
// functions that never throw: a line of the wrong shape is skipped.

#include "data/containers/DockerCli.h"
#include "data/containers/DockerContainer.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <variant>
#include <vector>

namespace containers {

struct DockerMissing { };
struct DockerFailed {
    QString message;
};
struct DockerNotRunning {
    QString runtime;
};
struct DockerDenied {
    QString runtime;
    bool sudoWantsPassword = false;
};
struct DockerReady {
    DockerCli cli;
    std::vector<DockerContainer> containers;
};
using DockerProbe = std::variant<DockerMissing, DockerFailed, DockerNotRunning, DockerDenied, DockerReady>;

DockerProbe parseDockerProbe(const QString &output);
std::vector<DockerContainer> parseDockerPs(const QString &output);
// The published ports of a raw "Ports" value: Podman's objects or Docker's bindings text.
QStringList publishedPorts(const nlohmann::json &value);
// Projects sorted by name, then the containers outside any project.
std::vector<ContainerGroup> groupByProject(const std::vector<DockerContainer> &containers);
// The group's project with the Compose files of its first container that names some; none for
// the group without project or an invalid project name.
std::optional<ComposeProject> composeProjectOf(const ContainerGroup &group);

bool isDaemonDown(const QString &text);
bool isPermissionDenied(const QString &text);
bool sudoPasswordWrong(const QString &text);
bool sudoWantsPassword(const QString &text);

} // namespace containers
