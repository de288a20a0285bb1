#include "zelvik/terminal/Sgr.h"

#include "zelvik/terminal/Cell.h"

namespace zelvik::term {

int Sgr::extendedColour(const CsiParams &p, int i, uint32_t &colour)
{
    if (p.isSub(i + 1)) {
        // Colon form: 38:5:n, 38:2:[colour space]:r:g:b (T.416), also 38:2:r:g:b.
        int end = i + 1;
        while (end < p.count && p.isSub(end)) ++end;
        const int n = end - (i + 1);
        const int kind = p.raw(i + 1);
        if (kind == 5 && n >= 2) {
            colour = colour::indexed(static_cast<uint32_t>(p.raw(i + 2)) & 0xFF);
        } else if (kind == 2 && n >= 5) {
            colour = colour::rgb(p.raw(i + 3), p.raw(i + 4), p.raw(i + 5));
        } else if (kind == 2 && n == 4) {
            colour = colour::rgb(p.raw(i + 2), p.raw(i + 3), p.raw(i + 4));
        }
        return end - 1;
    }
    // Semicolon form: 38;5;n and 38;2;r;g;b.
    const int kind = p.raw(i + 1);
    if (kind == 5) {
        if (i + 2 < p.count) colour = colour::indexed(static_cast<uint32_t>(p.raw(i + 2)) & 0xFF);
        return i + 2;
    }
    if (kind == 2) {
        if (i + 4 < p.count) colour = colour::rgb(p.raw(i + 2), p.raw(i + 3), p.raw(i + 4));
        return i + 4;
    }
    return i + 1;
}

void Sgr::apply(const CsiParams &p, Pen &pen)
{
    if (p.count == 0) {
        pen = Pen{.linkId = pen.linkId};
        return;
    }
    for (int i = 0; i < p.count; ++i) {
        if (p.isSub(i)) continue; // sub-parameters of an attribute this switch does not read
        const int v = p.raw(i);
        switch (v) {
        case 0:
            pen = Pen{.linkId = pen.linkId};
            break;
        case 1:
            pen.attrs |= attr::kBold;
            break;
        case 2:
            pen.attrs |= attr::kDim;
            break;
        case 3:
            pen.attrs |= attr::kItalic;
            break;
        case 4: {
            pen.attrs &= ~attr::kAnyUnderline;
            if (!p.isSub(i + 1)) {
                pen.attrs |= attr::kUnderline;
                break;
            }
            static constexpr uint16_t kStyles[6] = {0,
                                                    attr::kUnderline,
                                                    attr::kDoubleUnderline,
                                                    attr::kCurlyUnderline,
                                                    attr::kDottedUnderline,
                                                    attr::kDashedUnderline};
            const int style = p.raw(++i);
            pen.attrs |= style < 6 ? kStyles[style] : attr::kUnderline;
            break;
        }
        case 5:
        case 6:
            pen.blink = true;
            break;
        case 7:
            pen.attrs |= attr::kInverse;
            break;
        case 8:
            pen.attrs |= attr::kHidden;
            break;
        case 9:
            pen.attrs |= attr::kStrike;
            break;
        case 21:
            pen.attrs = (pen.attrs & ~attr::kAnyUnderline) | attr::kDoubleUnderline;
            break;
        case 22:
            pen.attrs &= ~(attr::kBold | attr::kDim);
            break;
        case 23:
            pen.attrs &= ~attr::kItalic;
            break;
        case 24:
            pen.attrs &= ~attr::kAnyUnderline;
            break;
        case 25:
            pen.blink = false;
            break;
        case 27:
            pen.attrs &= ~attr::kInverse;
            break;
        case 28:
            pen.attrs &= ~attr::kHidden;
            break;
        case 29:
            pen.attrs &= ~attr::kStrike;
            break;
        case 38:
            i = extendedColour(p, i, pen.fg);
            break;
        case 39:
            pen.fg = 0;
            break;
        case 48:
            i = extendedColour(p, i, pen.bg);
            break;
        case 49:
            pen.bg = 0;
            break;
        case 58:
            i = extendedColour(p, i, pen.lineColour);
            break;
        case 59:
            pen.lineColour = 0;
            break;
        default:
            if (v >= 30 && v <= 37) pen.fg = colour::indexed(v - 30);
            else if (v >= 40 && v <= 47) pen.bg = colour::indexed(v - 40);
            else if (v >= 90 && v <= 97) pen.fg = colour::indexed(v - 90 + 8);
            else if (v >= 100 && v <= 107) pen.bg = colour::indexed(v - 100 + 8);
            break;
        }
    }
}

} // namespace zelvik::term
