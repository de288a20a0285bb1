#pragma once

#include "terminal/TermFrame.h"

#include <QList>
#include <QString>

// Builds a row's runs from text the way the core sends it: one cell per character, wide
// characters (CJK ideographs, most emoji) taking two columns.
inline bool isWideForTest(char32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
        (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x1F300 && cp <= 0x1FAFF) ||
        cp == 0x2728;
}

// Joiners and variation selectors ride on the cell before them, as the emulator stores them.
inline bool isZeroWidthForTest(char32_t cp) { return cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F); }

inline terminal::TermRun runOf(const QString &text, int col = 0, uint32_t fg = 0, uint32_t bg = 0, uint16_t attrs = 0)
{
    terminal::TermRun run{col, fg, bg, 0, attrs, {}};
    for (char32_t cp : text.toUcs4()) {
        if (isZeroWidthForTest(cp) && !run.cells.empty()) {
            run.cells.back().text += QString::fromUcs4(&cp, 1);
            continue;
        }
        const int width = isWideForTest(cp) ? 2 : 1;
        run.cells.push_back(terminal::TermCell{col, width, QString::fromUcs4(&cp, 1)});
        col += width;
    }
    return run;
}

inline terminal::TermRuns rowOf(const QString &text) { return {runOf(text)}; }
