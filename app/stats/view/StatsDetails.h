#pragma once

// The details section of the stats panel: system, CPU with per-core load, memory, disks, network,
// the processes list, services and other sensors, and the refresh link. Made once and filled on
// each pass: groups take their new figures in place, and the processes are rows of a model, so a
// new sample moves, adds or drops only the rows that changed.

#include "app/kit/RowsModel.h"
#include "app/stats/view/StatsLook.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace stats {

class RowsGroup;
class ServerStatsModel;
class Sst;
struct DetailsFigures;

class StatsDetails final : public QWidget {
    Q_OBJECT

public:
    StatsDetails(ServerStatsModel &model, const Sst &sst, bool phone, QWidget *parent = nullptr);

    // One pass over the model's figures.
    void fill(const StatsLook &look);

    // What a process's row shows.
    struct ProcessLine {
        QString name;
        QString cpu;
        QString memory;
        bool byMemory = false;
        bool operator==(const ProcessLine &) const = default;
    };

private:
    QWidget *makeProcesses();
    QWidget *makeProcess(const kit::RowsModel &rows, int at) const;
    void showProcess(QWidget *line, const ProcessLine &shown) const;
    void fillProcesses(const DetailsFigures &figures);

    ServerStatsModel &_model;
    const Sst &_sst;
    bool _phone;
    StatsLook _look;
    RowsGroup *_system, *_cpu, *_memory, *_disks, *_network, *_services, *_other;
    QWidget *_refresh;
    QWidget *_processes = nullptr;
    QLabel *_byCpu = nullptr;
    QLabel *_byMemory = nullptr;
    QHBoxLayout *_summary = nullptr;
    std::vector<QLabel *> _counts;
    kit::RowsModel _procs;
    QWidget *_procRows = nullptr;
};

} // namespace stats
