#include "data/stats/LiveRun.h"

#include <QGuiApplication>

namespace stats {

namespace {
bool onScreen(Qt::ApplicationState state) { return state == Qt::ApplicationActive || state == Qt::ApplicationInactive; }
} // namespace

bool appOnScreen()
{
    if (!qGuiApp) return true;
    return onScreen(QGuiApplication::applicationState());
}

LiveRun::LiveRun(Start start, Stop stop, QObject *parent)
    : QObject(parent), _start(std::move(start)), _stop(std::move(stop)), _shown(appOnScreen())
{ }

LiveRun::~LiveRun() { disconnect(_lifecycle); }

void LiveRun::want()
{
    _want = true;
    if (!_listening) {
        _listening = true;
        _shown = appOnScreen();
        // Without a GUI application there is no state to follow; the loop runs while visible.
        if (qGuiApp)
            _lifecycle = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                 [this](Qt::ApplicationState state) { setShown(onScreen(state)); });
    }
    check();
}

void LiveRun::setVisible(bool visible)
{
    _visible = visible;
    check();
}

void LiveRun::setShown(bool shown)
{
    _shown = shown;
    check();
}

void LiveRun::check()
{
    const bool active = _want && _visible && _shown;
    if (active && !_runId) {
        _runId = _start ? _start() : std::nullopt;
    } else if (!active && _runId) {
        const uint64_t id = *std::exchange(_runId, std::nullopt);
        if (_stop) _stop(id);
    }
}

bool LiveRun::ended(uint64_t runId)
{
    if (_runId != runId) return false;
    _runId.reset();
    return true;
}

void LiveRun::restart()
{
    if (const auto id = std::exchange(_runId, std::nullopt); id && _stop) _stop(*id);
    check();
}

void LiveRun::dispose()
{
    _want = false;
    check();
    disconnect(_lifecycle);
    _lifecycle = {};
}

} // namespace stats
