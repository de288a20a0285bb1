#include "app/sessions/TabGroups.h"

#include "app/sessions/TabTitle.h"
#include "app/sessions/Tabs.h"
#include "data/Labels.h"

namespace app {

std::function<QString(const TerminalTab &)> &workgroupLabelOf()
{
    static std::function<QString(const TerminalTab &)> labelOf;
    return labelOf;
}

std::optional<QString> workgroupTitle(const TerminalTab &tab)
{
    if (tab.namedByUser || !workgroupLabelOf()) return std::nullopt;
    const QString label = workgroupLabelOf()(tab);
    if (label.isEmpty()) return std::nullopt;
    return label;
}

QString shownTitle(const TerminalTab &tab, const l10n::AppLocalizations &names)
{
    return workgroupTitle(tab).value_or(l10n::sessionNameIn(names, tab.name));
}

} // namespace app
