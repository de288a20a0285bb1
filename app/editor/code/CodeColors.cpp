#include "app/editor/code/CodeColors.h"

#include "app/kit/T.h"

namespace editor {

using kit::T;

CodeColors CodeColors::fromPalette()
{
    const bool dark = !T::isLight();
    CodeColors c;
    c.text = T::text();
    c.background = T::sheet();
    c.gutter = T::paper();
    c.gutterText = T::textMuted();
    c.comment = T::textMuted();
    c.gutterLine = T::line();
    c.cursor = T::amber();
    c.keyword = T::amber();
    c.selection = kit::withAlpha(T::amber(), dark ? 0.32 : 0.22);
    c.string = T::development();
    c.number = T::production();
    c.key = T::staging();
    c.section = T::shared();
    c.variable = T::teal();
    c.match = kit::withAlpha(QColor(0xDD, 0xB2, 0x73), 0.33);
    c.currentMatch = kit::withAlpha(QColor(0xDD, 0xB2, 0x73), 0.75);
    return c;
}

QColor CodeColors::of(TokenKind kind) const
{
    switch (kind) {
    case TokenKind::comment:
        return comment;
    case TokenKind::string:
        return string;
    case TokenKind::keyword:
        return keyword;
    case TokenKind::number:
        return number;
    case TokenKind::key:
        return key;
    case TokenKind::section:
        return section;
    case TokenKind::variable:
        return variable;
    }
    return text;
}

DiffColors DiffColors::fromPalette()
{
    const bool dark = !T::isLight();
    DiffColors c;
    c.text = T::text();
    c.muted = T::textMuted();
    c.added = T::good();
    c.addedBackground = kit::withAlpha(c.added, dark ? 0.18 : 0.12);
    c.removed = T::danger();
    c.removedBackground = kit::withAlpha(c.removed, dark ? 0.18 : 0.10);
    c.separator = T::line();
    return c;
}

} // namespace editor
