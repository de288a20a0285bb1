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

} // namespace

terminal::TerminalView *terminalViewOf(const TerminalPane *pane) { return terminalViews().value(pane); }

void registerTerminalView(const TerminalPane *pane, terminal::TerminalView *view)
{
    auto &views = terminalViews();
    for (auto it = views.begin(); it != views.end();) it = *it ? std::next(it) : views.erase(it);
    views.insert(pane, view);
}

kit::ExtensionPoint<SharedPaneOverlay> &sharedPaneOverlay() { return sharedPaneOverlayPoint; }

} // namespace app
