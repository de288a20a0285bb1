#pragma once

// A server's disk use by kind of leftover as the clean-up script prints it (the runtime's
// `system df` objects, then "QV-NETS" and the dangling networks), and the space a prune run
// reports freed. Pure functions that never throw: a malformed line is skipped.

#include "data/containers/DockerCli.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace containers {

// The kinds in the order the pages show them.
const std::vector<PruneKind> &pruneKindsShown();
int pruneKindRank(PruneKind kind);

struct DiskUse {
    PruneKind kind = PruneKind::containers; // never networks
    int total = 0;
    int active = 0;
    std::optional<double> reclaimable; // bytes

    int unused() const;
    bool empty() const;
};

// In the shown order.
std::vector<DiskUse> parseDiskUse(const QString &text);
// The number of networks no container uses (built-in ones not counted), and the disk use.
std::pair<int, std::vector<DiskUse>> parseCleanupInfo(const QString &text);
// The sum of the prune output's "Total reclaimed space" lines; none when it names none
// (Podman prints ids only).
std::optional<double> parseFreed(const QString &text);

} // namespace containers
