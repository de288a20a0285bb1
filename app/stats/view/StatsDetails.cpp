#include "app/stats/view/StatsDetails.h"

#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/StatsBlocks.h"
#include "app/stats/view/StatsFigures.h"
#include "app/stats/view/StatsInPlace.h"
#include "app/stats/view/StatsLook.h"
#include "app/stats/view/StatsTexts.h"
#include "core_api/ShownText.h"
#include "mobile/kit/ModelRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace stats {

namespace {

using namespace blocks;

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

} // namespace

StatsDetails::StatsDetails(ServerStatsModel &model, const Sst &sst, bool phone, QWidget *parent)
    : QWidget(parent), _model(model), _sst(sst), _phone(phone), _look(StatsLook::make(phone, this))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const auto group = [&](const char *title, const char *key) {
        auto *g = new RowsGroup(_look, sst.t(QLatin1String(title)), QLatin1String(key));
        v->addWidget(g);
        return g;
    };
    _system = group("system", "stats-group-system");
    _cpu = group("cpu", "stats-group-cpu");
    _memory = group("memory", "stats-group-memory");
    _disks = group("disks", "stats-group-disks");
    _network = group("network", "stats-group-network");
    // The processes come here, once the server lists them.
    _services = group("services", "stats-group-services");
    _other = group("other", "stats-group-other");
    v->addSpacing(6);
    QPointer<ServerStatsModel> m(&model);
    _refresh = link(
        _look, sst.t(QStringLiteral("refresh")),
        [m] {
            if (m) m->refresh();
        },
        !model.looking(), QStringLiteral("stats-refresh"));
    v->addWidget(_refresh);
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
    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("stats-process-summary"));
    _summary = new QHBoxLayout(summary);
    _summary->setContentsMargins(0, 0, 0, 0);
    _summary->setSpacing(12);
    _summary->addStretch(1);
    p->addWidget(summary);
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

void StatsDetails::fillProcesses(const DetailsFigures &f)
{
    const ServerStats &s = _model.stats();
    const bool listed = s.processRows || s.processCount;
    if (!_processes && !listed) return;
    if (!_processes) static_cast<QVBoxLayout *>(layout())->insertWidget(5, makeProcesses());
    _processes->setVisible(listed);
    static_cast<Chip *>(_byCpu)->setChosen(!_model.byMemory(), _look);
    static_cast<Chip *>(_byMemory)->setChosen(_model.byMemory(), _look);
    while (_counts.size() < f.summary.size()) {
        _counts.push_back(text(QString(), _look.noteFont(), _look.secondary));
        _summary->insertWidget(int(_counts.size()) - 1, _counts.back());
    }
    for (size_t i = 0; i < _counts.size(); ++i) {
        QLabel *count = _counts[i];
        count->setVisible(i < f.summary.size());
        if (i >= f.summary.size()) continue;
        const auto &[value, warn] = f.summary[i];
        const QFont font = warn ? kit::T::font(_look.note, 600) : _look.noteFont();
        if (count->font() != font) count->setFont(font);
        showText(count, value, warn ? _look.warning : _look.secondary);
    }
    std::vector<kit::RowsModel::Row> rows;
    for (const ProcRow &row : s.top(_model.byMemory()))
        rows.push_back({QString::number(row.pid),
                        QVariant::fromValue(ProcessLine{core::shownFromServer(row.name), processCpu(row.cpu),
                                                        formatBytes(double(row.memory)), _model.byMemory()})});
    _procs.setRows(std::move(rows));
}

void StatsDetails::fill(const StatsLook &look)
{
    _look = look;
    const DetailsFigures f = DetailsFigures::of(_model, _sst, look);
    _system->fill(f.system, look);
    _cpu->fill(f.cpu, look, f.cores);
    _memory->fill(f.memory, look);
    _disks->fill(f.disks, look);
    _network->fill(f.network, look);
    fillProcesses(f);
    _services->fill(f.services.value_or(DetailsFigures::Rows{}), look);
    _other->fill(f.other, look);
    setLinkEnabled(_refresh, look, f.canRefresh);
}

} // namespace stats
