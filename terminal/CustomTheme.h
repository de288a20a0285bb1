#pragma once

#include "terminal/TerminalTheme.h"

#include <QColor>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace terminal {

// Colour texts, the theme's JSON map, theme files and names.
namespace custom_theme {

// "#rrggbb", with an alpha pair appended only when alpha is below 0.999.
QString colourHex(const QColor &colour);
// The colour of a colour text as the vault model reads it (vault::CustomTheme::canonicalColour).
std::optional<QColor> parseColour(const QString &text);

nlohmann::ordered_json themeToJson(const TerminalTheme &theme);
// Throws ThemeFormatError naming the first field at fault.
TerminalTheme themeFromJson(const nlohmann::ordered_json &map);

// The theme file: "format": "quorvane-theme", "version": 1, then the theme map, indented by two.
QString exportTheme(const TerminalTheme &theme);
QString themeFileName(const TerminalTheme &theme);
// Reads a theme file or a bare theme map; throws ThemeImportException.
TerminalTheme importTheme(const QString &text);

// A copy of the theme with the given fields replaced; clearInput removes the input colour and
// wins over input.
struct ThemeEdit {
    std::optional<QString> name;
    std::optional<QColor> background, foreground, cursor, selection;
    std::optional<std::array<QColor, 16>> palette;
    std::optional<QColor> input;
    bool clearInput = false;
};
TerminalTheme copyTheme(const TerminalTheme &theme, const ThemeEdit &edit);

} // namespace custom_theme
} // namespace terminal
