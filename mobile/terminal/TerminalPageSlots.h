#pragma once

// What the phone terminal page shows of pieces built beside it: the session dock, the pane
// strip, the closed banner, the side panel, the session menu and the commands sheet. Each slot that is unset leaves its piece out (the dock falls back to a plain row with
// "Back"; the panel and the menu show the kit's "not available yet" page). The phone's join sets
// them as the pieces arrive.

#include <QWidget>

#include <functional>
#include <optional>

namespace app {
class TerminalPane;
}

namespace mobile::term {

class PageChrome;
class TerminalPage;

struct PageSlots {
    // The 56-high dock under the terminal; made once per page and chrome, kept while they last.
    std::function<QWidget *(TerminalPage &, const PageChrome &)> dock;
    // The pane strip under the top bar, when the tab shows one (none: no strip).
    std::function<QWidget *(TerminalPage &, const PageChrome &)> paneStrip;
    // Whether the page's overview is open now (two-finger swipes wait while it is).
    std::function<bool(TerminalPage &)> overviewOpen;
    // Whether the open overview types to several sessions: its composer then takes the bottom.
    std::function<bool(TerminalPage &)> writingHere;
    // The banner over a pane whose session ended (lost, closed or failed while reconnecting).
    std::function<QWidget *(TerminalPage &, const PageChrome &, app::TerminalPane &)> closedBanner;
    // The side panel, on a section or the one the tab showed last.
    std::function<void(TerminalPage &, std::optional<int> section)> panel;
    // Whether the side panel stands over the page now (its own pages then take the drops).
    std::function<bool()> panelOpen;
    // The session menu ("More") and the suggestion strip's long-press menu.
    std::function<void(TerminalPage &)> menu;
    std::function<void(TerminalPage &)> stripMenu;
    // The commands sheet, from the key bar's More with its way of sending one key by id (unset:
    // the kit's own sheet of the vault's snippets).
    std::function<void(TerminalPage &, std::function<void(const QString &id)> sendKey)> commands;
    // Saving the tab as a workgroup from the more menu: offered while the first answers true,
    // done by the second. Unset, the entry follows the pane count and is not available yet.
    std::function<bool(TerminalPage &)> offersWorkgroupSave;
    std::function<void(TerminalPage &)> saveWorkgroup;
};
PageSlots &pageSlots();

} // namespace mobile::term
