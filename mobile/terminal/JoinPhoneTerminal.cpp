#include "mobile/terminal/JoinPhoneTerminal.h"

#include "app/sessions/SessionTabs.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/terminal/HapticFeedback.h"
#include "mobile/terminal/PagePlace.h"

namespace mobile::term {

namespace {

// The phone terminal page of a tab, over the routes of the shell that shows them; without them
// (a shell of no terminal pages) the tab is only shown.
class PhoneTerminalOpening final : public hosts::TerminalOpening {
public:
    void open(QWidget *, app::SessionTabs &tabs, app::TerminalTab *tab) override
    {
        if (TerminalRoutes *routes = TerminalRoutes::current()) {
            routes->openTerminal(tab);
            return;
        }
        const auto &list = tabs.tabs();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == tab) tabs.showTab(int(i));
    }
};

} // namespace

void joinPhoneTerminal()
{
    // The phone's haptics go to feedbackd, silent where it is absent.
    Haptic::setPlayer(HapticFeedback::player());
    hosts::terminalOpening().provide<PhoneTerminalOpening>();
}

} // namespace mobile::term
