#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace terminal {

// The colours one terminal is painted with: background, text, cursor, the translucent selection
// fill, the sixteen palette colours and optionally a colour for what the user types at a prompt.
// Frames carry 32-bit colour codes that resolve() turns into colours against the theme.
class TerminalTheme final {
public:
    QString name;
    QColor background;
    QColor foreground;
    QColor cursor;
    QColor selection;
    std::array<QColor, 16> palette;
    std::optional<QColor> input;

    bool operator==(const TerminalTheme &) const = default;

    // Colour code: 0 the fallback; top byte 0xFF direct RGB; otherwise the low byte indexes the
    // 256-colour table (xterm: 16 palette colours, the 6x6x6 cube, the 24-step grey ramp).
    QColor resolve(uint32_t code, const QColor &fallback) const;

    // "Quorvane Slate", used before a theme is chosen and when a chosen one is gone.
    static const TerminalTheme &defaultTheme();

    // The colours as the core's terminal module takes them: foreground, background and cursor as
    // three RGB bytes each, then the palette as 48 bytes; alpha dropped.
    struct CoreColours {
        std::vector<uint8_t> foreground, background, cursor, palette;
    };
    CoreColours coreColours() const;
};

namespace terminal_theme {

// The built-in themes in asset order. The first good read is kept for the life of the process;
// a failed one (asset missing, bad JSON, a bad key) throws ThemeLoadError and is tried again
// next time.
const std::vector<TerminalTheme> &loadTerminalThemes();

// Reads a theme list in the asset's format; throws ThemeLoadError.
std::vector<TerminalTheme> parseThemeList(const QByteArray &json);

// The product's own themes are named "Quorvane " and something.
bool isQuorvaneTheme(const TerminalTheme &theme);

// A theme whose background's relative luminance is above 0.4.
bool isLightTheme(const TerminalTheme &theme);

} // namespace terminal_theme
} // namespace terminal
