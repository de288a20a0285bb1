#pragma once

#include "data/vault/ServerOs.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The mark of a server's system in the app's "OsIcons" font: the slug of the distribution or
// family, and the font's code point for it. Host lists, forms and the Ask screens draw it beside
// the system's name.
namespace assist {

// The font's family name, as the app registers it.
inline constexpr char osIconsFamily[] = "OsIcons";

std::optional<QString> osLogoSlug(const std::optional<vault::ServerOs> &os);
// The glyph of the system's mark; none for a system without one (Windows, Fedora, unknown).
std::optional<QString> osLogo(const std::optional<vault::ServerOs> &os);
// Every slug with its code point, in the font's order.
const std::vector<std::pair<const char *, char32_t>> &osLogoTable();

} // namespace assist
