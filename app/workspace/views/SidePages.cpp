#include "app/workspace/views/SidePages.h"

#include "app/sessions/Tabs.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/PanelViews.h"
#include "data/vault/Host.h"

namespace workspace {

std::vector<SidePageEntry> sidePages(const QString &language, bool ssh)
{
    const PanelTexts t(language);
    std::vector<SidePageEntry> pages;
    if (ssh) pages.push_back({serverStatsPage, icon::speed, t.t(QStringLiteral("server"))});
    pages.push_back({savedCommandsPage, kit::QvGlyph::commands, t.t(QStringLiteral("commands"))});
    pages.push_back({historyPage, kit::QvGlyph::history, t.t(QStringLiteral("history"))});
    if (ssh) {
        pages.push_back({filesPage, kit::QvGlyph::files, t.t(QStringLiteral("files"))});
        pages.push_back({containersPage, icon::inventory, t.t(QStringLiteral("containers"))});
    }
    pages.push_back({appearancePage, icon::palette, t.t(QStringLiteral("appearance"))});
    return pages;
}

int effectiveSidePage(int stored, bool ssh)
{
    if (!ssh && (stored == filesPage || stored == containersPage || stored == serverStatsPage))
        return savedCommandsPage;
    if (stored < savedCommandsPage || stored > serverStatsPage) return savedCommandsPage;
    return stored;
}

bool isSshPane(const app::TerminalPane &pane) { return pane.host() && pane.host()->isSsh(); }

} // namespace workspace
