#pragma once

// Readers of a container's detail: one `stats --no-stream` reading (Docker's object a line,
// Podman's array) and the `inspect` output, into the facts the container page shows. Pure
// functions that never throw: what cannot be read is none, so the caller keeps its last value.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace containers {

struct ContainerStats {
    double cpu = 0;                 // percent as the runtime prints it, above 100 on several cores
    std::optional<double> memUsage; // bytes
    std::optional<double> memLimit; // bytes

    // Use over limit in 0..1; none without both figures or with a zero limit.
    std::optional<double> memoryShare() const;
};

struct ContainerMount {
    QString destination;
    QString source;
    std::optional<QString> name; // only for a named volume
    bool readOnly = false;
};

struct ContainerInspect {
    std::optional<QDateTime> created; // local time
    QString command;
    QString restart = QStringLiteral("no");
    std::vector<ContainerMount> mounts;
    std::vector<std::pair<QString, QString>> networks; // name, address (may be empty), in order
    QStringList env;                                   // NAME=value as listed
};

std::optional<ContainerStats> parseStats(const QString &text);
std::optional<ContainerInspect> parseInspect(const QString &text);

// A text about a container with the values of its NAME=value environment entries hidden, as the
// facts hide them until asked: for error texts that may hold a part of the inspection.
QString maskEnvironmentValues(const QString &text);

} // namespace containers
