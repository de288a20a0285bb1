#include "mobile/terminal/JoinTerminalPanel.h"

#include "mobile/terminal/PanelRoute.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPageSlots.h"
#include "mobile/terminal/TerminalPanel.h"

#include <QPointer>

namespace mobile {

void joinTerminalPanel()
{
    term::pageSlots().panel = [](term::TerminalPage &page, std::optional<int> section) {
        if (!page.tabAlive()) return;
        QPointer<term::TerminalPage> p(&page);
        term::TerminalPanelRoute *route = term::openTerminalPanel(
            &page, page.services(), page.tab(),
            [p](const QString &command) {
                if (p) p->pasteCommand(command);
            },
            [p](const QString &command) {
                if (p) p->runCommand(command);
            },
            section);
        if (!route) return;
        // The panel's pages take the drops while it is up; the page takes them back after.
        page.claimDrops();
        QObject::connect(route, &term::TerminalPanelRoute::closed, &page, [p] {
            if (p) p->claimDrops();
        });
    };
    term::pageSlots().panelOpen = [] { return term::terminalPanelOpen(); };
}

} // namespace mobile
