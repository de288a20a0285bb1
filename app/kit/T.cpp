#include "app/kit/T.h"

#include <cmath>

namespace kit {

const Palette &Palette::dark()
{
    static const Palette palette{Brightness::dark, 0xFF1F262E, 0xFF343E49, 0xFFE3E8EC,
                                 0xFFB8C2CB,       0xFF9DABB6, 0xFFDCB57A, 0x1FE3E8EC};
    return palette;
}

const Palette &Palette::light()
{
    static const Palette palette{Brightness::light, 0xFFF2EFE9, 0xFFE3DED5, 0xFF2A2622,
                                 0xFF524B44,        0xFF645C54, 0xFF7D551E, 0x142A2622};
    return palette;
}

namespace {
const Palette *current = nullptr;
}

const Palette &T::palette()
{
    if (!current) current = &Palette::dark();
    return *current;
}

void T::usePalette(Brightness brightness)
{
    current = brightness == Brightness::light ? &Palette::light() : &Palette::dark();
}
bool T::isLight() { return palette().brightness == Brightness::light; }

QColor T::paper() { return QColor::fromRgba(palette().paper); }
QColor T::line() { return QColor::fromRgba(palette().line); }
QColor T::text() { return QColor::fromRgba(palette().text); }
QColor T::textMuted() { return QColor::fromRgba(palette().textMuted); }
QColor T::textFaint() { return QColor::fromRgba(palette().textFaint); }
QColor T::amber() { return QColor::fromRgba(palette().amber); }
QColor T::pressed() { return QColor::fromRgba(palette().pressed); }

QFont T::font(double size, int weight)
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace kit
