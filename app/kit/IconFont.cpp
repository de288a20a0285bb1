#include "app/kit/IconFont.h"

#include <algorithm>
#include <cmath>

namespace kit {

QFont iconFont(double size)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

QString iconText(char32_t icon) { return QString::fromUcs4(&icon, 1); }

} // namespace kit
