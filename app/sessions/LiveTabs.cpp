#include "app/sessions/LiveTabs.h"

#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"

namespace app {

bool tabAlive(const SessionTabs &tabs, const TerminalTab *tab)
{
    for (const auto &t : tabs.allTabs())
        if (t.get() == tab) return true;
    return false;
}

bool paneAlive(const SessionTabs &tabs, const TerminalTab *tab, const TerminalPane *pane)
{
    return tabAlive(tabs, tab) && tab->holds(pane) && !pane->disposed();
}

TerminalTab *tabHolding(const SessionTabs &tabs, const TerminalPane *pane)
{
    for (const auto &t : tabs.allTabs())
        if (t->holds(pane)) return t.get();
    return nullptr;
}

} // namespace app
