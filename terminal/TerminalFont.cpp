#include "terminal/TerminalFont.h"

#include <QStringList>

#include <cmath>

namespace terminal {

QFont TerminalFont::qfont(bool bold, bool italic, bool emoji) const
{
    static const QStringList fallbacks = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Color Emoji"),
                                          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK JP"),
                                          QStringLiteral("Noto Sans CJK KR")};
    QStringList families;
    families << (emoji ? QStringLiteral("Noto Color Emoji") : family) << fallbacks;
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setKerning(false);
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace terminal
