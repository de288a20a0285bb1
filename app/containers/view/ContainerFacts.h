#pragma once

// The texts of a container's facts and meters, for the desktop and phone pages: the restart
// policy, the creation time, CPU and memory, and an environment entry with its value hidden.

#include "app/containers/view/ContainersTexts.h"
#include "data/containers/DockerDetail.h"

#include <QDateTime>
#include <QString>

namespace containers {

QString restartPolicyLabel(const Ct &texts, const QString &policy);
// The locale's short date and a 24-hour time: "Mar 5, 2024 14:07".
QString createdLabel(const QString &language, const QDateTime &time);
QString cpuLabel(const ContainerStats &stats);
QString memoryLabel(const ContainerStats &stats);

// NAME and what follows it: "=value" when shown; "=••••••" when hidden and the value is not
// empty (never revealing its length), else "=". `masked` tells the pages to draw it faint.
struct EnvLine {
    QString name;
    QString rest;
    bool masked = false;
};
EnvLine envLine(const QString &entry, bool showValues);

} // namespace containers
