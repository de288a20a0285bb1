#pragma once

namespace app {

class SessionTabs;
class TerminalPane;
class TerminalTab;

// Whether the tab is still one of the open vault's (views outlive closed tabs by a turn of the
// event loop and must not touch them then), and whether it still holds the pane.
bool tabAlive(const SessionTabs &tabs, const TerminalTab *tab);
bool paneAlive(const SessionTabs &tabs, const TerminalTab *tab, const TerminalPane *pane);
// The tab that holds the pane, none when the pane is gone.
TerminalTab *tabHolding(const SessionTabs &tabs, const TerminalPane *pane);

} // namespace app
