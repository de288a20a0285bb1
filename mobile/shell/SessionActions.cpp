#include "mobile/shell/SessionActions.h"

#include "app/sessions/Guarded.h"
#include "app/sessions/SessionTabs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneTexts.h"

namespace mobile {

SwipeAction closeSessionAction(app::SessionTabs &tabs, app::TerminalTab *tab)
{
    app::Guarded<app::SessionTabs> owner(tabs);
    return SwipeAction{
        .label = PhoneTexts::of(tabs.language()).close,
        .icon = phoneicon::clear,
        .color = Ws::danger,
        .onPressed =
            [owner, tab] {
                // The row may outlive its tab (closed elsewhere meanwhile): close only a tab the
                // tabs still hold.
                if (!owner) return;
                for (const auto &held : owner->tabs())
                    if (held.get() == tab) return owner->closeTab(tab);
            },
        .key = QStringLiteral("session-close-") + (tab ? tab->name : QString()),
    };
}

} // namespace mobile
