#pragma once

// What the stats page shows of one pass, as plain values: the texts, their colours, the bars'
// segments and the graph's readings, worked out from the model in the page's look. The page's
// widgets are made once and read these on each pass; nothing here makes a widget.

#include "app/stats/view/StatsLook.h"

#include <QColor>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace stats {

class ServerStatsModel;
class Sst;

using BarSegments = std::vector<std::pair<double, QColor>>;

struct Shown {
    QString text;
    QColor colour;
    bool operator==(const Shown &) const = default;
};

// The page above "Show more".
struct PageFigures {
    struct Cpu {
        Shown value;
        std::optional<QString> cores;
        std::optional<QString> load;
        std::vector<double> history;
    };
    struct Memory {
        QString usedOf;
        BarSegments bar;
        std::vector<std::pair<QColor, QString>> legend;
        struct Swap {
            BarSegments bar;
            QString usedOf;
        };
        std::optional<Swap> swap;
    };
    struct Disk {
        QString mount;
        QString free;
        Shown share;
        BarSegments bar;
    };
    struct Network {
        QString in;
        QString out;
    };

    bool stopped = false;
    Cpu cpu;
    std::optional<Memory> memory;
    std::vector<Disk> disks; // none: the block is not shown
    std::optional<Network> network;
    std::optional<QString> uptime;
    QString toggle;

    // Every disk when the details are open, else the first three.
    static PageFigures of(const ServerStatsModel &model, const Sst &sst, const StatsLook &look, bool moreOpen);
};

// The details section: groups of label-and-value rows (a group without rows is not shown), the
// per-core loads and the processes' summary. The processes themselves are rows of their own model.
struct DetailsFigures {
    struct Row {
        QString label;
        QString value;
        std::optional<QColor> colour;
        QString key;
    };
    using Rows = std::vector<Row>;

    Rows system, cpu, memory, disks, network;
    std::vector<double> cores;                     // shown with two cores or more
    std::vector<std::pair<QString, bool>> summary; // true: a warning that stands out
    std::optional<Rows> services;                  // none: the server did not say
    Rows other;
    bool canRefresh = false;

    static DetailsFigures of(const ServerStatsModel &model, const Sst &sst, const StatsLook &look);
};

} // namespace stats
