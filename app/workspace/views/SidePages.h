#pragma once

#include "app/kit/AnyIcon.h"

#include <QString>

#include <vector>

namespace app {
class TerminalPane;
}

namespace workspace {

// The pages of the side panel, by the number a tab stores.
enum SidePage {
    savedCommandsPage = 0,
    historyPage = 1,
    filesPage = 2,
    appearancePage = 3,
    containersPage = 4,
    serverStatsPage = 5
};

struct SidePageEntry {
    int number;
    kit::AnyIcon::Source icon;
    QString label;
};

// The pages present for a focused pane, in the order shown: statistics, files and containers
// only beside an SSH pane.
std::vector<SidePageEntry> sidePages(const QString &language, bool ssh);
// The page shown for a stored choice: pages that need an SSH pane give way to the saved commands
// while the focused pane is not one (the stored choice is kept).
int effectiveSidePage(int stored, bool ssh);
bool isSshPane(const app::TerminalPane &pane);

} // namespace workspace
