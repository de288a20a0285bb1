#pragma once

#include "terminal/TerminalTheme.h"

#include <QString>

#include <vector>

namespace workspace {

// The built-in themes split for both shells' appearance pages: the product's own ("Quorvane …",
// never filtered), and the others that match the query, dark and light by their background.
struct ThemeSplit {
    std::vector<terminal::TerminalTheme> dark, light, product;
};
ThemeSplit splitThemes(const std::vector<terminal::TerminalTheme> &themes, const QString &query = {});

} // namespace workspace
