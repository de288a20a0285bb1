#include "app/workspace/views/ThemeSplit.h"

namespace workspace {

ThemeSplit splitThemes(const std::vector<terminal::TerminalTheme> &themes, const QString &query)
{
    const QString q = query.trimmed().toLower();
    ThemeSplit split;
    for (const terminal::TerminalTheme &theme : themes) {
        if (terminal::terminal_theme::isQuorvaneTheme(theme)) {
            split.product.push_back(theme);
            continue;
        }
        if (!q.isEmpty() && !theme.name.toLower().contains(q)) continue;
        (terminal::terminal_theme::isLightTheme(theme) ? split.light : split.dark).push_back(theme);
    }
    return split;
}

} // namespace workspace
