#include "terminal/view/ShareCursors.h"

#include <QHashFunctions>

#include <array>

namespace terminal {
namespace {

constexpr std::array<QRgb, 8> sharePalette = {0xFFE8AE45, 0xFF4F9DFF, 0xFF2EC4B6, 0xFFB18CFF,
                                              0xFF5BD18B, 0xFFFF7A6B, 0xFFFF8FD1, 0xFF7FD3FF};

} // namespace

size_t qHash(const ShareCursor &c, size_t seed)
{
    return qHashMulti(seed, c.guestId, c.name.value_or(QString()), c.name.has_value(), c.row.value_or(-1),
                      c.col.value_or(-1), c.typing);
}

namespace share_cursors {

QColor shareColorOf(const QString &guestId)
{
    if (guestId.isEmpty()) return QColor::fromRgba(sharePalette[0]);
    uint32_t h = 0;
    for (QChar unit : guestId) h = (h * 31 + unit.unicode()) & 0x7FFFFFFF;
    return QColor::fromRgba(sharePalette[1 + h % 7]);
}

QString shareInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    const char32_t first = trimmed.toUcs4().value(0);
    const QString one = QString::fromUcs4(&first, 1);
    return one.toUpper();
}

} // namespace share_cursors
} // namespace terminal
