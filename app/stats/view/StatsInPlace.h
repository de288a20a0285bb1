#pragma once

// The stats page's blocks, made once and brought to each pass's figures in place: a pass sets
// texts, colours, bars and the graph on the widgets shown, so focus, hover and the page's scroll
// stay. A block makes a widget only for a part it never showed before (a fourth disk, a new
// row); parts a pass leaves out are hidden and kept for the next.

#include "app/stats/view/StatsFigures.h"

#include <QWidget>

#include <vector>

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kit {
class ElidedText;
}

namespace stats {

class CpuGraph;
class Sst;
class StatsBar;

// Brings a label to a text and colour, touching only what differs.
void showText(QLabel *label, const QString &text, const QColor &colour);

// The figure, the core count, the load averages and the graph.
class CpuBlock final : public QWidget {
    Q_OBJECT

public:
    CpuBlock(const StatsLook &look, const Sst &sst, QWidget *parent = nullptr);
    void fill(const PageFigures::Cpu &figures, const StatsLook &look);

private:
    QLabel *_value;
    QLabel *_cores;
    QWidget *_load;
    QLabel *_averages;
    CpuGraph *_graph;
};

// The used-of-total figure, the bar of used and cache, the legend and the swap line.
class MemoryBlock final : public QWidget {
    Q_OBJECT

public:
    MemoryBlock(const StatsLook &look, const Sst &sst, QWidget *parent = nullptr);
    void fill(const PageFigures::Memory &figures, const StatsLook &look);

private:
    QLabel *_usedOf;
    StatsBar *_bar;
    QHBoxLayout *_legend;
    std::vector<std::pair<StatsBar *, QLabel *>> _items;
    QWidget *_swap;
    StatsBar *_swapBar;
    QLabel *_swapUsedOf;
};

// One row per disk: the mount point, the free figure, the share used and its bar.
class DiskBlock final : public QWidget {
    Q_OBJECT

public:
    DiskBlock(const StatsLook &look, const Sst &sst, QWidget *parent = nullptr);
    void fill(const std::vector<PageFigures::Disk> &disks, const StatsLook &look);

private:
    struct Row {
        QWidget *row;
        kit::ElidedText *mount;
        QLabel *free;
        QLabel *share;
        StatsBar *bar;
    };
    Row makeRow(const StatsLook &look);

    QVBoxLayout *_column;
    std::vector<Row> _rows;
};

// The rates in and out.
class NetworkBlock final : public QWidget {
    Q_OBJECT

public:
    NetworkBlock(const StatsLook &look, const Sst &sst, QWidget *parent = nullptr);
    void fill(const PageFigures::Network &figures);

private:
    QLabel *_in;
    QLabel *_out;
};

// A group of the details section: a separator, a title and label-and-value rows, and for the
// CPU the tiles of the per-core loads. Hidden while it has nothing to show.
class RowsGroup final : public QWidget {
    Q_OBJECT

public:
    RowsGroup(const StatsLook &look, const QString &title, const QString &key, QWidget *parent = nullptr);
    void fill(const DetailsFigures::Rows &rows, const StatsLook &look, const std::vector<double> &cores = {});

private:
    struct Row {
        QWidget *row;
        QLabel *name;
        QLabel *value;
    };
    Row makeRow(const StatsLook &look);
    void fillCores(const std::vector<double> &cores, const StatsLook &look);

    QVBoxLayout *_column;
    std::vector<Row> _rows;
    QWidget *_cores = nullptr;
    QGridLayout *_grid = nullptr;
    std::vector<std::pair<QLabel *, StatsBar *>> _tiles;
};

} // namespace stats
