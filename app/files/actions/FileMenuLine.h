#pragma once

#include <QString>

#include <optional>

namespace files {

// One line of a files menu: what it says, what it does (its value; "-" is a separator), its
// shortcut as shown, and whether it goes into the "More" submenu.
struct FileMenuLine {
    bool danger = false;
    bool enabled = true;
    std::optional<QString> keys;
    QString label;
    bool more = false;
    QString value;

    static FileMenuLine separator()
    {
        return FileMenuLine{false, true, std::nullopt, QString(), false, QStringLiteral("-")};
    }
    bool isSeparator() const { return value == QLatin1String("-"); }
    bool operator==(const FileMenuLine &) const = default;
};

} // namespace files
