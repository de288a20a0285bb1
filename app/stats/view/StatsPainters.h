#pragma once

// The two drawn pieces of the stats panel: the CPU graph of the last readings (newest at the right
// edge, a smooth line over a fading area) and a bar of coloured segments with rounded ends. Each
// repaints only when what it draws changes.

#include <QColor>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace stats {

class CpuGraph final : public QWidget {
    Q_OBJECT

public:
    CpuGraph(int height, QWidget *parent = nullptr);
    // The colour rule gives the line's colour from the newest value.
    void set(std::vector<double> values, QColor grid, std::function<QColor(double)> colourRule);
    const std::vector<double> &values() const { return _values; }
    QColor grid() const { return _grid; }
    const std::function<QColor(double)> &colourRule() const { return _rule; }
    // The colour the line is drawn in now (none without values).
    QColor lineColour() const;
    int paints() const { return _paints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<double> _values;
    QColor _grid;
    std::function<QColor(double)> _rule;
    int _paints = 0;
};

class StatsBar final : public QWidget {
    Q_OBJECT

public:
    using Segments = std::vector<std::pair<double, QColor>>;
    StatsBar(int height, QColor track, Segments segments, QWidget *parent = nullptr);
    void set(QColor track, Segments segments);
    const Segments &segments() const { return _segments; }
    QColor track() const { return _track; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _track;
    Segments _segments;
};

} // namespace stats
