#include "app/connections/history/FocusedPane.h"

#include "app/connections/service/HistoryActions.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "terminal/view/TerminalView.h"

#include <QApplication>

namespace connhistory {

void followFocusedPanes(app::SessionTabs &controller)
{
    QObject::connect(qApp, &QApplication::focusChanged, &controller.lifetime(), [&controller](QWidget *, QWidget *now) {
        for (QWidget *widget = now; widget != nullptr; widget = widget->parentWidget()) {
            auto *view = qobject_cast<terminal::TerminalView *>(widget);
            if (view == nullptr) continue;
            for (const auto &tab : controller.allTabs())
                for (const auto &pane : tab->panes)
                    if (app::terminalViewOf(pane.get()) == view) {
                        lastFocusedPane() = pane;
                        return;
                    }
            return;
        }
    });
}

} // namespace connhistory
