#pragma once

// What the phone terminal page shows of pieces built beside it: the session dock, the pane
// strip, the closed banner, the overview, the session menus, the side panel, saving the tab as
// a workgroup, and the files dropped on its terminal. The page leaves out what no join filled:
// the dock falls back to a plain row with "Back", the top bar shows no "More" or side panel
// button, and the page takes no drops.

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace app {
class SessionTabs;
class TabLayouts;
class TerminalPane;
class TerminalTab;
class ToolConnections;
} // namespace app

namespace mobile::term {

class PageChrome;
class TerminalPage;

// The session's pieces around the terminal: the dock, the pane strip, the closed banner, the
// overview and the session menus.
class SessionPieces {
public:
    virtual ~SessionPieces() = default;
    // The 56-high dock under the terminal; made once per page and chrome, kept while they last.
    virtual QWidget *dock(TerminalPage &page, const PageChrome &chrome) = 0;
    // The pane strip under the top bar, when the tab shows one (null: no strip).
    virtual QWidget *paneStrip(TerminalPage &page, const PageChrome &chrome) = 0;
    // The banner over a pane whose session ended (lost, closed or failed while reconnecting).
    virtual QWidget *closedBanner(TerminalPage &page, const PageChrome &chrome, app::TerminalPane &pane) = 0;
    // Whether the page's overview is open now (two-finger swipes wait while it is).
    virtual bool overviewOpen(TerminalPage &page) = 0;
    // Whether the open overview types to several sessions: its composer then takes the bottom.
    virtual bool writingHere(TerminalPage &page) = 0;
    // Before the open overview gives way to another tab's page: leaves that page the overview's
    // state (at the page of the overview that shows the tab) and ends choosing.
    virtual void handOverview(TerminalPage &page, app::TerminalTab &tab) = 0;
    // The session menu ("More") and the suggestion strip's long-press menu.
    virtual void menu(TerminalPage &page) = 0;
    virtual void stripMenu(TerminalPage &page) = 0;
};
kit::ExtensionPoint<SessionPieces> &sessionPieces();

// The side panel over the page.
class SidePanel {
public:
    virtual ~SidePanel() = default;
    // Opens it on a section, or on the one the tab showed last.
    virtual void open(TerminalPage &page, std::optional<int> section) = 0;
    // Whether it stands over the page now (its own pages then take the drops).
    virtual bool isOpen() = 0;
};
kit::ExtensionPoint<SidePanel> &sidePanel();

// Saving the tab as a workgroup, from the session menu.
class WorkgroupSaving {
public:
    virtual ~WorkgroupSaving() = default;
    // Whether the menu offers it for the page's tab now.
    virtual bool offered(TerminalPage &page) = 0;
    virtual void save(TerminalPage &page) = 0;
};
kit::ExtensionPoint<WorkgroupSaving> &workgroupSaving();

// Local files dropped on the page or shared into the app while it is in front: copied to the
// pane's server and their paths typed at its prompt, as a drop onto a desktop terminal does.
class PaneUploads {
public:
    using Services = app::Uses<app::SessionTabs, app::TabLayouts, app::ToolConnections>;
    virtual ~PaneUploads() = default;
    // Completes once the files went, or failed with a notice.
    virtual QCoro::Task<void> send(Services services, app::TerminalPane &pane, QStringList paths) = 0;
};
kit::ExtensionPoint<PaneUploads> &paneUploads();

} // namespace mobile::term
