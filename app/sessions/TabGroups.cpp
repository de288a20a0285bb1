#include "app/sessions/TabGroups.h"

#include "app/sessions/TabTitle.h"
#include "app/sessions/Tabs.h"
#include "data/Labels.h"

namespace app {

std::optional<QString> workgroupTitle(const TerminalTab &tab)
{
    if (tab.namedByUser || !tab.workgroupScope || tab.workgroupScope->label.isEmpty()) return std::nullopt;
    return tab.workgroupScope->label;
}

QString shownTitle(const TerminalTab &tab, const l10n::AppLocalizations &names)
{
    return workgroupTitle(tab).value_or(l10n::sessionNameIn(names, tab.name));
}

} // namespace app
