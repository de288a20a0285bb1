#include "app/editor/code/CodeColors.h"

#include "app/kit/T.h"

namespace editor {

using kit::T;

CodeColors CodeColors::fromPalette() { return fromPalette(T::palette()); }

CodeColors CodeColors::fromPalette(const kit::Palette &p)
{
    const bool dark = p.brightness == kit::Brightness::dark;
    CodeColors c;
    c.text = QColor(p.text);
    c.background = QColor(p.sheet);
    c.gutter = QColor(p.paper);
    c.gutterText = QColor(p.textMuted);
    c.comment = QColor(p.textMuted);
    c.gutterLine = QColor(p.line);
    c.cursor = QColor(p.amber);
    c.keyword = QColor(p.amber);
    c.selection = kit::withAlpha(QColor(p.amber), dark ? 0.32 : 0.22);
    c.string = QColor(p.development);
    c.number = QColor(p.production);
    c.key = QColor(p.staging);
    c.section = QColor(p.shared);
    c.variable = QColor(p.teal);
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
