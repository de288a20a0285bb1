#pragma once

// The colours of the code view and of the line-difference view, taken from the current desktop
// palette (or a given one) when made (the panel makes them again on a switch between dark and light).

#include "data/editor/Syntax.h"

#include <QColor>

namespace kit {
struct Palette;
}

namespace editor {

struct CodeColors {
    QColor text, background, gutter, gutterText, gutterLine, cursor, selection;
    QColor comment, string, keyword, number, key, section, variable;
    QColor match, currentMatch;

    static CodeColors fromPalette();
    // From one of the two palettes whatever the current one (the phone follows its own brightness).
    static CodeColors fromPalette(const kit::Palette &palette);
    QColor of(TokenKind kind) const;
};

struct DiffColors {
    QColor text, muted, addedBackground, added, removedBackground, removed, separator;
    static DiffColors fromPalette();
};

} // namespace editor
