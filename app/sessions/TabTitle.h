#pragma once

// The title a tab is shown under: the label of its open workgroup while the user has not named
// the tab, else its name.

#include <QString>

#include <optional>

namespace l10n {
class AppLocalizations;
}

namespace app {

class TerminalTab;

// The workgroup's label for a tab of a labelled workgroup that the user never named, else none.
std::optional<QString> workgroupTitle(const TerminalTab &tab);
// That label, else the tab's name with the stored default names in the texts' language.
QString shownTitle(const TerminalTab &tab, const l10n::AppLocalizations &names);

} // namespace app
