#include "mobile/shell/SessionActions.h"

#include "app/sessions/AppController.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneTexts.h"

#include <QPointer>

namespace mobile {

SwipeAction closeSessionAction(app::AppController &controller, app::TerminalTab *tab)
{
    QPointer<app::AppController> owner(&controller);
    return SwipeAction{
        .label = PhoneTexts::of(controller.language()).close,
        .icon = phoneicon::clear,
        .color = Ws::danger,
        .onPressed =
            [owner, tab] {
                // The row may outlive its tab (closed elsewhere meanwhile): close only a tab the
                // controller still holds.
                if (!owner) return;
                for (const auto &held : owner->tabs())
                    if (held.get() == tab) return owner->closeTab(tab);
            },
        .key = QStringLiteral("session-close-") + (tab ? tab->name : QString()),
    };
}

} // namespace mobile
