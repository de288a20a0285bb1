#include "mobile/terminal/JoinTerminalPanel.h"

#include "mobile/terminal/PanelRoute.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "mobile/terminal/TerminalPanel.h"

#include <QPointer>

namespace mobile {

namespace {

// The side panel of the phone's terminal page, over the page.
class PhoneSidePanel final : public term::SidePanel {
public:
    void open(term::TerminalPage &page, std::optional<int> section) override
    {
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
    }
    bool isOpen() override { return term::terminalPanelOpen(); }
};

} // namespace

void joinTerminalPanel() { term::sidePanel().provide<PhoneSidePanel>(); }

} // namespace mobile
