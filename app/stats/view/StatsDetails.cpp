#include "app/stats/view/StatsDetails.h"

#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/StatsBlocks.h"
#include "app/stats/view/StatsInPlace.h"
#include "app/stats/view/StatsLook.h"
#include "app/stats/view/StatsPainters.h"
#include "app/stats/view/StatsTexts.h"
#include "core_api/ShownText.h"
#include "mobile/kit/ModelRows.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace stats {

namespace {

using namespace blocks;

QString clean(const QString &text) { return core::shownFromServer(text); }

std::optional<QString> clean(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    return core::shownFromServer(*text);
}

QString degrees(double celsius) { return QString::number(std::round(celsius), 'f', 0) + QStringLiteral(" \u00b0C"); }

// A group: a separator, a title and its rows; nothing when no row is left.
class Group {
public:
    Group(const StatsLook &look, QString title, QString key)
        : _look(look), _title(std::move(title)), _key(std::move(key))
    { }
    void add(QWidget *row)
    {
        if (row) _rows.push_back(row);
    }
    QWidget *build()
    {
        if (_rows.empty()) return nullptr;
        auto *w = new QWidget;
        w->setObjectName(_key);
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(0, 10, 0, 4);
        v->setSpacing(4);
        v->addWidget(separator(_look));
        v->addSpacing(6);
        v->addWidget(title(_look, _title));
        for (QWidget *row : _rows) v->addWidget(row);
        return w;
    }

private:
    const StatsLook &_look;
    QString _title, _key;
    std::vector<QWidget *> _rows;
};

QWidget *cores(const std::vector<double> &busy, const StatsLook &look)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("stats-cores"));
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    for (size_t i = 0; i < busy.size(); ++i) {
        auto *tile = new QWidget;
        auto *v = new QVBoxLayout(tile);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        v->addWidget(text(QString::number(i) + QStringLiteral("  ") + pct(busy[i]), look.noteFont(), look.secondary));
        v->addWidget(new StatsBar(3, look.fill, {{busy[i], look.loadColour(busy[i])}}));
        grid->addWidget(tile, int(i / 4), int(i % 4));
    }
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
    return w;
}

// A chip of the process order.
class Chip final : public QLabel {
public:
    Chip(const QString &value, std::function<void()> onTap) : QLabel(value), _onTap(std::move(onTap))
    {
        setContentsMargins(8, 2, 8, 2);
        setCursor(Qt::PointingHandCursor);
    }
    void setChosen(bool chosen, const StatsLook &look)
    {
        setFont(kit::T::font(look.note, chosen ? 600 : 400));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, chosen ? look.label : look.secondary);
        QColor fill = look.accent;
        fill.setAlphaF(chosen ? 0.16 : 0);
        palette.setColor(QPalette::Window, fill);
        setPalette(palette);
        setAutoFillBackground(chosen);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
};

QString cpuFigure(const std::optional<double> &cpu)
{
    if (!cpu) return QStringLiteral("\u2013");
    return QString::number(*cpu, 'f', *cpu < 9.95 ? 1 : 0) + QLatin1Char('%');
}

} // namespace

StatsDetails::StatsDetails(ServerStatsModel &model, const Sst &sst, bool phone, QWidget *parent)
    : QWidget(parent), _model(model), _sst(sst), _phone(phone), _look(StatsLook::make(phone, this))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    _before = new BlockColumn;
    v->addWidget(_before);

    _after = new BlockColumn;
    v->addWidget(_after);
}

// Made when the first processes come: the section is absent until the server lists them.
QWidget *StatsDetails::makeProcesses()
{
    _processes = new QWidget;
    _processes->setObjectName(QStringLiteral("stats-processes"));
    auto *p = new QVBoxLayout(_processes);
    p->setContentsMargins(0, 10, 0, 4);
    p->setSpacing(4);
    p->addWidget(separator(_look));
    p->addSpacing(6);
    auto *chips = new QWidget;
    auto *ch = new QHBoxLayout(chips);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(4);
    QPointer<ServerStatsModel> m(&_model);
    _byCpu = new Chip(_sst.t(QStringLiteral("byCpu")), [m] {
        if (m) m->sortByMemory(false);
    });
    _byCpu->setObjectName(QStringLiteral("stats-sort-cpu"));
    _byMemory = new Chip(_sst.t(QStringLiteral("byMemory")), [m] {
        if (m) m->sortByMemory(true);
    });
    _byMemory->setObjectName(QStringLiteral("stats-sort-memory"));
    ch->addWidget(_byCpu);
    ch->addWidget(_byMemory);
    p->addWidget(title(_look, _sst.t(QStringLiteral("processes")), chips));
    _summary = new BlockColumn;
    p->addWidget(_summary);
    const auto make = [this](const kit::RowsModel &rows, int at) { return makeProcess(rows, at); };
    const auto update = [this](QWidget *line, const kit::RowsModel &rows, int at) {
        showProcess(line, rows.value<ProcessLine>(at));
        return true;
    };
    // The phone's rows hold still under a finger; the desktop's keep their hover.
    if (_phone) {
        auto *rows = new mobile::ModelRows(_procs, make, mobile::ModelRows::noDividers);
        rows->setUpdate(update);
        _procRows = rows;
    } else {
        auto *rows = new kit::ModelColumn(_procs, make);
        rows->setUpdate(update);
        _procRows = rows;
    }
    _procRows->setObjectName(QStringLiteral("stats-process-rows"));
    p->addWidget(_procRows);
    return _processes;
}

QWidget *StatsDetails::makeProcess(const kit::RowsModel &rows, int at) const
{
    const ProcessLine shown = rows.value<ProcessLine>(at);
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("stats-proc-") + rows.at(at).id);
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 1, 0, 1);
    h->setSpacing(4);
    // One line cut with an ellipsis: a long name ("kworker/7:1-mm_percpu_wq") would be clipped
    // mid-letter by a plain label squeezed to the room left of the figures.
    auto *name = new kit::ElidedText(QString(), _look.valueFont(), kit::ColourRole([c = _look.label] { return c; }));
    name->setObjectName(QStringLiteral("stats-proc-name"));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(name, 1);
    QLabel *cpu = text(QString(), _look.noteFont(), _look.label);
    cpu->setObjectName(QStringLiteral("stats-proc-cpu"));
    cpu->setFixedWidth(50);
    cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel *memory = text(QString(), _look.noteFont(), _look.label);
    memory->setObjectName(QStringLiteral("stats-proc-memory"));
    memory->setFixedWidth(66);
    memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(cpu);
    h->addWidget(memory);
    showProcess(line, shown);
    return line;
}

void StatsDetails::showProcess(QWidget *line, const ProcessLine &shown) const
{
    auto *name = line->findChild<kit::ElidedText *>(QStringLiteral("stats-proc-name"));
    name->setText(shown.name);
    name->setToolTip(shown.name);
    name->setColour(kit::ColourRole([c = _look.label] { return c; }));
    // The figure the list is ordered by stands out.
    const auto figure = [](QLabel *label, const QString &value, const QColor &colour) {
        label->setText(value);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    };
    figure(line->findChild<QLabel *>(QStringLiteral("stats-proc-cpu")), shown.cpu,
           shown.byMemory ? _look.secondary : _look.label);
    figure(line->findChild<QLabel *>(QStringLiteral("stats-proc-memory")), shown.memory,
           shown.byMemory ? _look.label : _look.secondary);
}

void StatsDetails::fillProcesses()
{
    const ServerStats &s = _model.stats();
    const bool listed = s.processRows || s.processCount;
    if (!_processes && !listed) return;
    if (!_processes) static_cast<QVBoxLayout *>(layout())->insertWidget(1, makeProcesses());
    _processes->setVisible(listed);
    static_cast<Chip *>(_byCpu)->setChosen(!_model.byMemory(), _look);
    static_cast<Chip *>(_byMemory)->setChosen(_model.byMemory(), _look);
    auto *summaryLine = new QWidget;
    auto *summary = new QHBoxLayout(summaryLine);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(12);
    auto item = [&](const char *key, const std::optional<int64_t> &n, bool warn) {
        if (!n) return;
        QLabel *label = text(_sst.t(QLatin1String(key)) + QLatin1Char(' ') + QString::number(*n),
                             warn ? kit::T::font(_look.note, 600) : _look.noteFont(),
                             warn ? _look.warning : _look.secondary);
        summary->addWidget(label);
    };
    item("total", s.processCount, false);
    item("running", s.running, false);
    if (s.zombies && *s.zombies > 0) item("zombies", s.zombies, true);
    summary->addStretch(1);
    _summary->set({{QStringLiteral("stats-process-summary"), summaryLine}});
    std::vector<kit::RowsModel::Row> rows;
    for (const ProcRow &row : s.top(_model.byMemory()))
        rows.push_back({QString::number(row.pid),
                        QVariant::fromValue(ProcessLine{clean(row.name), cpuFigure(row.cpu),
                                                        formatBytes(double(row.memory)), _model.byMemory()})});
    _procs.setRows(std::move(rows));
}

void StatsDetails::fill(const StatsLook &look)
{
    _look = look;
    ServerStatsModel &model = _model;
    const Sst &sst = _sst;
    const ServerInfo empty;
    const ServerInfo &info = model.info() ? *model.info() : empty;
    const ServerStats &s = model.stats();
    const auto t = [&](const char *key) { return sst.t(QLatin1String(key)); };
    std::vector<BlockColumn::Block> before, after;

    Group system(look, t("system"), QStringLiteral("stats-group-system"));
    system.add(row(look, t("host"), clean(info.hostName)));
    system.add(row(look, t("os"), clean(info.release)));
    system.add(row(look, t("kernel"), clean(info.kernelRelease)));
    system.add(row(look, t("arch"), clean(info.machine)));
    if (s.latest && s.latest->uptime) {
        const QDateTime started = QDateTime::currentDateTime().addMSecs(
            -qint64(std::llround(*s.latest->uptime * 1000)));
        system.add(row(look, t("started"), QLocale(sst.language()).toString(started, QLocale::ShortFormat)));
    }
    if (info.users) system.add(row(look, t("users"), QString::number(*info.users)));
    system.add(row(look, t("runsIn"), clean(info.virtualization)));
    before.push_back({QStringLiteral("stats-group-system"), system.build()});

    std::optional<Labelled> hottest;
    std::vector<Labelled> temperatures = s.temperatures.value_or(std::vector<Labelled>{});
    std::stable_sort(temperatures.begin(), temperatures.end(),
                     [](const Labelled &a, const Labelled &b) { return a.second > b.second; });
    if (!temperatures.empty()) hottest = temperatures.front();
    Group cpu(look, t("cpu"), QStringLiteral("stats-group-cpu"));
    cpu.add(row(look, t("model"), clean(info.cpuModel)));
    if (s.cpuMhz && *s.cpuMhz > 0) {
        const double mhz = *s.cpuMhz;
        const QString rounded = QString::number(std::round(mhz), 'f', 0);
        cpu.add(row(look, t("frequency"),
                    mhz >= 1000 ? QString::number(mhz / 1000, 'f', 2) + QStringLiteral(" GHz")
                                : rounded + QStringLiteral(" MHz")));
    }
    if (s.iowaitShare) cpu.add(row(look, t("iowait"), pct(*s.iowaitShare)));
    if (s.stealShare) cpu.add(row(look, t("steal"), pct(*s.stealShare)));
    if (hottest) cpu.add(row(look, t("temperature"), degrees(hottest->second)));
    if (s.coreBusy.size() > 1) cpu.add(cores(s.coreBusy, look));
    before.push_back({QStringLiteral("stats-group-cpu"), cpu.build()});

    Group memory(look, t("memory"), QStringLiteral("stats-group-memory"));
    if (s.latest) {
        const StatsSample &l = *s.latest;
        auto bytes = [](const std::optional<int64_t> &value) -> std::optional<QString> {
            if (!value) return std::nullopt;
            return formatBytes(double(*value));
        };
        memory.add(row(look, t("used"), bytes(l.ramUsed)));
        memory.add(row(look, t("cache"), bytes(l.ramCached)));
        memory.add(row(look, t("buffers"), bytes(l.ramBuffers)));
        memory.add(row(look, t("available"), bytes(l.ramAvailable)));
        memory.add(row(look, t("free"), bytes(l.ramFree)));
        if (l.swapSize && *l.swapSize > 0)
            memory.add(row(look, t("swap"),
                           sst.t(QStringLiteral("usedOf"),
                                 {{QStringLiteral("used"), formatBytes(double(l.swapUsed.value_or(0)))},
                                  {QStringLiteral("total"), formatBytes(double(*l.swapSize))}})));
    }
    before.push_back({QStringLiteral("stats-group-memory"), memory.build()});

    Group disks(look, t("disks"), QStringLiteral("stats-group-disks"));
    if (s.readRate) disks.add(row(look, t("reads"), formatRate(*s.readRate)));
    if (s.writeRate) disks.add(row(look, t("writes"), formatRate(*s.writeRate)));
    for (const Labelled &inode : s.inodes.value_or(std::vector<Labelled>{}))
        disks.add(row(look, t("inodes"), clean(inode.first) + QStringLiteral("  ") + pct(inode.second),
                      look.loadColour(inode.second)));
    before.push_back({QStringLiteral("stats-group-disks"), disks.build()});

    Group network(look, t("network"), QStringLiteral("stats-group-network"));
    QStringList interfaces;
    for (const auto &[name, list] : info.addresses.items) interfaces.append(name);
    for (const auto &[name, rate] : s.rates.items) {
        if (interfaces.contains(name) || virtualInterface(name) || (rate.received == 0 && rate.sent == 0)) continue;
        interfaces.append(name);
    }
    for (const QString &name : interfaces) {
        QStringList lines;
        if (const QStringList *addresses = info.addresses.find(name))
            for (const QString &address : *addresses) lines.append(clean(address));
        if (const RatePair *rate = s.rates.find(name))
            lines.append(QStringLiteral("\u2193 ") + formatRate(rate->received) + QStringLiteral("   \u2191 ") +
                         formatRate(rate->sent));
        network.add(row(look, clean(name), lines.join(QLatin1Char('\n')), std::nullopt,
                        QStringLiteral("stats-iface-") + clean(name)));
    }
    if (s.tcpConnections) network.add(row(look, t("connections"), QString::number(*s.tcpConnections)));
    if (!info.listening.empty()) {
        QStringList ports;
        for (size_t i = 0; i < info.listening.size() && i < 40; ++i) {
            const ListenPort &port = info.listening[i];
            ports.append(QString::number(port.port) +
                         (port.localOnly ? QStringLiteral(" (") + t("local") + QLatin1Char(')') : QString()));
        }
        QString value = ports.join(QStringLiteral(", "));
        if (info.listening.size() > 40) value += QStringLiteral(", \u2026");
        network.add(row(look, t("listening"), value, std::nullopt, QStringLiteral("stats-ports")));
    }
    before.push_back({QStringLiteral("stats-group-network"), network.build()});

    _before->set(std::move(before));
    fillProcesses();

    if (info.failedUnits) {
        Group services(look, t("services"), QStringLiteral("stats-group-services"));
        if (info.failedUnits->isEmpty()) {
            services.add(row(look, t("failed"), t("noneFailed")));
        } else {
            QStringList names;
            for (const QString &unit : *info.failedUnits) names.append(clean(unit));
            services.add(row(look, t("failed"), names.join(QLatin1Char('\n')), look.danger));
        }
        after.push_back({QStringLiteral("stats-group-services"), services.build()});
    }

    Group other(look, t("other"), QStringLiteral("stats-group-other"));
    for (size_t i = 0; i < temperatures.size() && i < 8; ++i)
        other.add(row(look, t("temperature") + QLatin1Char(' ') + clean(temperatures[i].first),
                      degrees(temperatures[i].second)));
    if (s.battery)
        other.add(row(look, t("battery"),
                      QString::number(s.battery->percent) + QStringLiteral("%  ") + clean(s.battery->status)));
    if (info.updates) {
        QString value = QString::number(*info.updates);
        if (info.securityUpdates && *info.securityUpdates >= 1)
            value += QStringLiteral("  (") +
                sst.t(QStringLiteral("security"), {{QStringLiteral("n"), QString::number(*info.securityUpdates)}}) +
                QLatin1Char(')');
        other.add(row(look, t("updates"), value));
    }
    if (info.rebootRequired) other.add(row(look, t("restart"), t("yes"), look.warning));
    for (const GpuRead &gpu : s.gpus.value_or(std::vector<GpuRead>{})) {
        QStringList lines{clean(gpu.name)};
        if (gpu.utilization) lines.append(QString::number(std::round(*gpu.utilization), 'f', 0) + QLatin1Char('%'));
        if (gpu.memoryUsed && gpu.memoryTotal)
            lines.append(sst.t(QStringLiteral("usedOf"),
                               {{QStringLiteral("used"), formatBytes(double(*gpu.memoryUsed))},
                                {QStringLiteral("total"), formatBytes(double(*gpu.memoryTotal))}}));
        if (gpu.temperature) lines.append(degrees(*gpu.temperature));
        other.add(row(look, t("gpu"), lines.join(QLatin1Char('\n'))));
    }
    after.push_back({QStringLiteral("stats-group-other"), other.build()});

    QPointer<ServerStatsModel> m(&model);
    auto *gap = new QWidget;
    gap->setFixedHeight(6);
    after.push_back({QStringLiteral("stats-refresh-gap"), gap});
    after.push_back({QStringLiteral("stats-refresh"),
                     link(
                         look, t("refresh"),
                         [m] {
                             if (m) m->refresh();
                         },
                         !model.looking(), QStringLiteral("stats-refresh"))});
    _after->set(std::move(after));
}

} // namespace stats
