#include "terminal/TerminalFont.h"

#include <QFontDatabase>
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

const QStringList &terminalFontFamilies()
{
    static const QStringList families{QStringLiteral("JetBrains Mono"),
                                      QStringLiteral("Anonymous Pro"),
                                      QStringLiteral("Atkinson Hyperlegible Mono"),
                                      QStringLiteral("Cascadia Code"),
                                      QStringLiteral("Fira Code"),
                                      QStringLiteral("Geist Mono"),
                                      QStringLiteral("Hack"),
                                      QStringLiteral("IBM Plex Mono"),
                                      QStringLiteral("Inconsolata"),
                                      QStringLiteral("Martian Mono"),
                                      QStringLiteral("Red Hat Mono"),
                                      QStringLiteral("Roboto Mono"),
                                      QStringLiteral("Source Code Pro"),
                                      QStringLiteral("Space Mono"),
                                      QStringLiteral("Ubuntu Mono"),
                                      QStringLiteral("Victor Mono")};
    return families;
}

QStringList offeredTerminalFontFamilies()
{
    // A family Qt does not know would be drawn in some other font under its name.
    const QStringList known = QFontDatabase::families();
    QStringList offered;
    for (const QString &family : terminalFontFamilies())
        if (offered.isEmpty() || known.contains(family, Qt::CaseInsensitive)) offered.push_back(family);
    return offered;
}

QString shownTerminalFontFamily(const QString &family)
{
    const QStringList offered = offeredTerminalFontFamilies();
    return offered.contains(family) ? family : offered.first();
}

} // namespace terminal
