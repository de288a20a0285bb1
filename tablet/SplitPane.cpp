#include "tablet/SplitPane.h"

namespace tablet {

namespace {
QPointer<SplitPane> currentPane;
}

SplitPane::~SplitPane()
{
    if (currentPane == this) currentPane.clear();
}

SplitPane *SplitPane::current() { return currentPane.data(); }
void SplitPane::setCurrent(SplitPane *pane) { currentPane = pane; }

void SplitPane::setOn(bool on)
{
    if (_on == on) return;
    _on = on;
    Q_EMIT changed();
}

void SplitPane::openFiles(QObject *session, const QString &path)
{
    _session = session;
    _path = path;
    _filesShown = true;
    Q_EMIT changed();
}

void SplitPane::showFiles(bool show)
{
    const bool shown = show && _session;
    if (shown == _filesShown) return;
    _filesShown = shown;
    Q_EMIT changed();
}

void SplitPane::closeFiles()
{
    _session.clear();
    _filesShown = false;
    Q_EMIT changed();
}

} // namespace tablet
