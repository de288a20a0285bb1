#pragma once

// The colours of the code view and of the line-difference view, taken from the current desktop
// palette when made (the panel makes them again on a switch between dark and light).

#include "data/editor/Syntax.h"

#include <QColor>

namespace editor {

struct CodeColors {
    QColor text, background, gutter, gutterText, gutterLine, cursor, selection;
    QColor comment, string, keyword, number, key, section, variable;
    QColor match, currentMatch;

    static CodeColors fromPalette();
    QColor of(TokenKind kind) const;
};

struct DiffColors {
    QColor text, muted, addedBackground, added, removedBackground, removed, separator;
    static DiffColors fromPalette();
};

} // namespace editor
