#include "mobile/terminal/JoinPhoneTerminal.h"

#include "app/sessions/SessionTabs.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/terminal/HapticFeedback.h"
#include "mobile/terminal/PagePlace.h"

namespace mobile::term {

void joinPhoneTerminal()
{
    // The phone's haptics go to feedbackd, silent where it is absent.
    Haptic::setPlayer(HapticFeedback::player());
    hosts::ServersHooks::instance().openTerminal = [](QWidget *, app::SessionTabs &tabs, app::TerminalTab *tab) {
        if (TerminalRoutes *routes = TerminalRoutes::current()) {
            routes->openTerminal(tab);
            return;
        }
        const auto &list = tabs.tabs();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == tab) tabs.showTab(int(i));
    };
}

} // namespace mobile::term
