#pragma once

#include <QColor>
#include <QString>

#include <cstddef>
#include <optional>

namespace terminal {

// Where one participant of a shared terminal is: typing (shown on the terminal's cursor cell)
// or looking at a cell under their pointer.
struct ShareCursor {
    QString guestId;
    std::optional<QString> name;
    std::optional<int> row;
    std::optional<int> col;
    bool typing = false;

    bool operator==(const ShareCursor &) const = default;
};

size_t qHash(const ShareCursor &cursor, size_t seed = 0);

namespace share_cursors {

// The participant's colour: the first of the share palette for an empty id, otherwise one of the
// other seven, the same for the same id.
QColor shareColorOf(const QString &guestId);

// The name's first code point, upper-cased, after trimming; "?" for an empty name.
QString shareInitial(const QString &name);

} // namespace share_cursors
} // namespace terminal
