#include "app/stats/view/StatsInPlace.h"

#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/stats/view/StatsBlocks.h"
#include "app/stats/view/StatsPainters.h"
#include "app/stats/view/StatsTexts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace stats {

using namespace blocks;

namespace {

kit::ColourRole steady(const QColor &colour)
{
    return [colour] { return colour; };
}

template<typename Layout> Layout *layoutOn(QWidget *owner, QMargins margins, int spacing)
{
    auto *layout = new Layout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

void showText(QLabel *label, const QString &text, const QColor &colour)
{
    if (label->text() != text) label->setText(text);
    if (label->palette().color(QPalette::WindowText) != colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
}

CpuBlock::CpuBlock(const StatsLook &look, const Sst &sst, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stats-cpu"));
    auto *v = layoutOn<QVBoxLayout>(this, {0, 0, 0, 0}, 8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    _value = text(QString(), kit::T::font(look.phone ? 34 : 30, 600), look.label);
    _value->setObjectName(QStringLiteral("stats-cpu-value"));
    head->addWidget(_value, 0, Qt::AlignBottom);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addStretch(1);
    names->addWidget(text(sst.t(QStringLiteral("cpu")), look.labelFont(), look.label));
    _cores = text(QString(), look.noteFont(), look.secondary);
    names->addWidget(_cores);
    head->addLayout(names);
    head->addStretch(1);
    _load = new QWidget;
    _load->setObjectName(QStringLiteral("stats-load"));
    auto *lv = layoutOn<QVBoxLayout>(_load, {0, 0, 0, 0}, 0);
    lv->addStretch(1);
    QLabel *name = text(sst.t(QStringLiteral("load")), look.noteFont(), look.secondary);
    name->setAlignment(Qt::AlignRight);
    _averages = text(QString(), look.valueFont(), look.label);
    _averages->setAlignment(Qt::AlignRight);
    // Wide averages go on to a second line rather than widen the page past the panel.
    _averages->setWordWrap(true);
    lv->addWidget(name);
    lv->addWidget(_averages);
    head->addWidget(_load, 0, Qt::AlignBottom);
    v->addLayout(head);
    _graph = new CpuGraph(look.phone ? 64 : 54);
    _graph->setObjectName(QStringLiteral("stats-cpu-graph"));
    v->addWidget(_graph);
}

void CpuBlock::fill(const PageFigures::Cpu &f, const StatsLook &look)
{
    showText(_value, f.value.text, f.value.colour);
    showText(_cores, f.cores.value_or(QString()), look.secondary);
    _cores->setVisible(f.cores.has_value());
    showText(_averages, f.load.value_or(QString()), look.label);
    _load->setVisible(f.load.has_value());
    _graph->set(f.history, look.separator, [look](double share) { return look.loadColour(share); });
}

MemoryBlock::MemoryBlock(const StatsLook &look, const Sst &sst, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stats-memory"));
    auto *v = layoutOn<QVBoxLayout>(this, {0, 0, 0, 0}, 6);
    _usedOf = text(QString(), look.valueFont(), look.secondary);
    v->addWidget(title(look, sst.t(QStringLiteral("memory")), _usedOf));
    _bar = new StatsBar(6, look.fill, {});
    v->addWidget(_bar);
    _legend = new QHBoxLayout;
    _legend->setSpacing(12);
    _legend->addStretch(1);
    v->addLayout(_legend);
    _swap = new QWidget;
    _swap->setObjectName(QStringLiteral("stats-swap"));
    auto *h = layoutOn<QHBoxLayout>(_swap, {0, 4, 0, 0}, 8);
    h->addWidget(text(sst.t(QStringLiteral("swap")), look.noteFont(), look.secondary));
    _swapBar = new StatsBar(4, look.fill, {});
    h->addWidget(_swapBar, 1, Qt::AlignVCenter);
    _swapUsedOf = text(QString(), look.noteFont(), look.secondary);
    h->addWidget(_swapUsedOf);
    v->addWidget(_swap);
}

void MemoryBlock::fill(const PageFigures::Memory &f, const StatsLook &look)
{
    showText(_usedOf, f.usedOf, look.secondary);
    _bar->set(look.fill, f.bar);
    while (_items.size() < f.legend.size()) {
        auto *item = new QWidget;
        auto *h = layoutOn<QHBoxLayout>(item, {0, 0, 0, 0}, 4);
        auto *square = new StatsBar(8, look.fill, {});
        square->setFixedWidth(8);
        h->addWidget(square, 0, Qt::AlignVCenter);
        QLabel *figure = text(QString(), look.noteFont(), look.secondary);
        figure->setWordWrap(true);
        h->addWidget(figure);
        _legend->insertWidget(int(_items.size()), item);
        _items.emplace_back(square, figure);
    }
    for (size_t i = 0; i < _items.size(); ++i) {
        auto [square, figure] = _items[i];
        const bool shown = i < f.legend.size();
        square->parentWidget()->setVisible(shown);
        if (!shown) continue;
        square->set(f.legend[i].first, {});
        showText(figure, f.legend[i].second, look.secondary);
    }
    _swap->setVisible(f.swap.has_value());
    if (f.swap) {
        _swapBar->set(look.fill, f.swap->bar);
        showText(_swapUsedOf, f.swap->usedOf, look.secondary);
    }
}

DiskBlock::DiskBlock(const StatsLook &look, const Sst &sst, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stats-disks"));
    _column = layoutOn<QVBoxLayout>(this, {0, 0, 0, 0}, 8);
    _column->addWidget(title(look, sst.t(QStringLiteral("disks"))));
}

DiskBlock::Row DiskBlock::makeRow(const StatsLook &look)
{
    Row r;
    r.row = new QWidget;
    auto *dv = layoutOn<QVBoxLayout>(r.row, {0, 0, 0, 0}, 3);
    auto *line = new QHBoxLayout;
    // One line cut with an ellipsis, so that a long mount point stops before the free figure.
    r.mount = new kit::ElidedText(QString(), look.valueFont(), steady(look.label));
    r.mount->setObjectName(QStringLiteral("stats-disk-mount"));
    r.mount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->setSpacing(8);
    line->addWidget(r.mount, 1);
    r.free = text(QString(), look.noteFont(), look.secondary);
    line->addWidget(r.free);
    r.share = text(QString(), look.labelFont(), look.label);
    r.share->setAlignment(Qt::AlignRight);
    r.share->setMinimumWidth(38);
    line->addWidget(r.share);
    dv->addLayout(line);
    r.bar = new StatsBar(4, look.fill, {});
    dv->addWidget(r.bar);
    _column->addWidget(r.row);
    return r;
}

void DiskBlock::fill(const std::vector<PageFigures::Disk> &disks, const StatsLook &look)
{
    while (_rows.size() < disks.size()) _rows.push_back(makeRow(look));
    for (size_t i = 0; i < _rows.size(); ++i) {
        const Row &r = _rows[i];
        r.row->setVisible(i < disks.size());
        if (i >= disks.size()) continue;
        const PageFigures::Disk &d = disks[i];
        const QString key = QStringLiteral("stats-disk-") + d.mount;
        if (r.row->objectName() != key) r.row->setObjectName(key);
        if (r.mount->text() != d.mount) r.mount->setText(d.mount);
        if (r.mount->toolTip() != d.mount) r.mount->setToolTip(d.mount);
        showText(r.free, d.free, look.secondary);
        showText(r.share, d.share.text, d.share.colour);
        r.bar->set(look.fill, d.bar);
    }
}

NetworkBlock::NetworkBlock(const StatsLook &look, const Sst &sst, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stats-network"));
    auto *v = layoutOn<QVBoxLayout>(this, {0, 0, 0, 0}, 6);
    v->addWidget(title(look, sst.t(QStringLiteral("network"))));
    auto *h = new QHBoxLayout;
    const auto half = [&](const char *key, const QString &arrow, const char *name) {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(key));
        auto *hv = layoutOn<QHBoxLayout>(w, {0, 0, 0, 0}, 6);
        hv->addWidget(text(arrow, look.labelFont(), look.accent));
        hv->addWidget(text(sst.t(QLatin1String(name)), look.noteFont(), look.secondary));
        QLabel *rate = text(QString(), look.valueFont(), look.label);
        hv->addWidget(rate);
        hv->addStretch(1);
        h->addWidget(w, 1);
        return rate;
    };
    _in = half("stats-net-in", QStringLiteral("\u2193"), "in");
    _out = half("stats-net-out", QStringLiteral("\u2191"), "out");
    v->addLayout(h);
}

void NetworkBlock::fill(const PageFigures::Network &f)
{
    if (_in->text() != f.in) _in->setText(f.in);
    if (_out->text() != f.out) _out->setText(f.out);
}

RowsGroup::RowsGroup(const StatsLook &look, const QString &name, const QString &key, QWidget *parent) : QWidget(parent)
{
    setObjectName(key);
    _column = layoutOn<QVBoxLayout>(this, {0, 10, 0, 4}, 4);
    _column->addWidget(separator(look));
    _column->addSpacing(6);
    _column->addWidget(title(look, name));
    hide();
}

RowsGroup::Row RowsGroup::makeRow(const StatsLook &look)
{
    Row r;
    r.row = new QWidget;
    auto *h = layoutOn<QHBoxLayout>(r.row, {0, 2, 0, 2}, 8);
    r.name = text(QString(), look.noteFont(), look.secondary);
    r.name->setFixedWidth(look.phone ? 150 : 124);
    r.name->setWordWrap(true);
    r.name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    r.value = text(QString(), look.valueFont(), look.label);
    r.value->setWordWrap(true);
    r.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(r.name, 0, Qt::AlignTop);
    h->addWidget(r.value, 1, Qt::AlignTop);
    // The rows stay above the per-core tiles.
    _column->insertWidget(3 + int(_rows.size()), r.row);
    return r;
}

void RowsGroup::fill(const DetailsFigures::Rows &rows, const StatsLook &look, const std::vector<double> &cores)
{
    setVisible(!rows.empty() || !cores.empty());
    while (_rows.size() < rows.size()) _rows.push_back(makeRow(look));
    for (size_t i = 0; i < _rows.size(); ++i) {
        const Row &r = _rows[i];
        r.row->setVisible(i < rows.size());
        if (i >= rows.size()) continue;
        const DetailsFigures::Row &f = rows[i];
        if (r.row->objectName() != f.key) r.row->setObjectName(f.key);
        showText(r.name, f.label, look.secondary);
        showText(r.value, f.value, f.colour.value_or(look.label));
    }
    fillCores(cores, look);
}

void RowsGroup::fillCores(const std::vector<double> &cores, const StatsLook &look)
{
    if (cores.empty() && !_cores) return;
    if (!_cores) {
        _cores = new QWidget;
        _cores->setObjectName(QStringLiteral("stats-cores"));
        _grid = new QGridLayout(_cores);
        _grid->setContentsMargins(0, 4, 0, 0);
        _grid->setHorizontalSpacing(10);
        _grid->setVerticalSpacing(6);
        for (int c = 0; c < 4; ++c) _grid->setColumnStretch(c, 1);
        _column->addWidget(_cores);
    }
    _cores->setVisible(!cores.empty());
    while (_tiles.size() < cores.size()) {
        auto *tile = new QWidget;
        auto *v = layoutOn<QVBoxLayout>(tile, {0, 0, 0, 0}, 2);
        QLabel *figure = text(QString(), look.noteFont(), look.secondary);
        auto *bar = new StatsBar(3, look.fill, {});
        v->addWidget(figure);
        v->addWidget(bar);
        const int at = int(_tiles.size());
        _grid->addWidget(tile, at / 4, at % 4);
        _tiles.emplace_back(figure, bar);
    }
    for (size_t i = 0; i < _tiles.size(); ++i) {
        auto [figure, bar] = _tiles[i];
        figure->parentWidget()->setVisible(i < cores.size());
        if (i >= cores.size()) continue;
        showText(figure, QString::number(i) + QStringLiteral("  ") + pct(cores[i]), look.secondary);
        bar->set(look.fill, {{cores[i], look.loadColour(cores[i])}});
    }
}

} // namespace stats
