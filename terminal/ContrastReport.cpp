#include "terminal/ContrastReport.h"

#include "terminal/ColourMath.h"
#include "terminal/TerminalTheme.h"

namespace terminal {

ContrastReport::ContrastReport(const TerminalTheme &theme)
{
    using custom_theme::contrast;
    const QColor &bg = theme.background;
    lowText = contrast(theme.foreground, bg) < 4.5;
    lowSelection = contrast(theme.foreground, custom_theme::over(theme.selection, bg)) < 3;
    lowCursor = contrast(theme.cursor, bg) < 1.6;
    lowInput = theme.input && contrast(*theme.input, bg) < 4.5;
    for (int i : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14})
        if (contrast(theme.palette[size_t(i)], bg) < 2.5) lowColours.push_back(i);
}

} // namespace terminal
