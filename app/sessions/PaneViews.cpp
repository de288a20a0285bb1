#include "app/sessions/PaneViews.h"

#include "terminal/view/TerminalView.h"

#include <QHash>
#include <QPointer>

namespace app {

namespace {

QHash<const TerminalPane *, QPointer<terminal::TerminalView>> &terminalViews()
{
    static QHash<const TerminalPane *, QPointer<terminal::TerminalView>> views;
    return views;
}

kit::ExtensionPoint<SharedPaneOverlay> sharedPaneOverlayPoint("app::sharedPaneOverlay");
kit::ExtensionPoint<PaneRecording> paneRecordingPoint("app::paneRecording");
kit::ExtensionPoint<HideAlwaysForServer> hideAlwaysForServerPoint("app::hideAlwaysForServer");
kit::ExtensionPoint<PaneConnectionDetails> paneConnectionDetailsPoint("app::paneConnectionDetails");

} // namespace

terminal::TerminalView *terminalViewOf(const TerminalPane *pane) { return terminalViews().value(pane); }

void registerTerminalView(const TerminalPane *pane, terminal::TerminalView *view)
{
    auto &views = terminalViews();
    for (auto it = views.begin(); it != views.end();) it = *it ? std::next(it) : views.erase(it);
    views.insert(pane, view);
}

kit::ExtensionPoint<SharedPaneOverlay> &sharedPaneOverlay() { return sharedPaneOverlayPoint; }
kit::ExtensionPoint<PaneRecording> &paneRecording() { return paneRecordingPoint; }
kit::ExtensionPoint<HideAlwaysForServer> &hideAlwaysForServer() { return hideAlwaysForServerPoint; }
kit::ExtensionPoint<PaneConnectionDetails> &paneConnectionDetails() { return paneConnectionDetailsPoint; }

} // namespace app
