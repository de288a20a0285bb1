#include "mobile/shell/PhoneLayout.h"

namespace mobile {

double PhoneLayout::columnWidth(double screenWidth) { return screenWidth >= 900 ? 320 : 280; }

bool PhoneLayout::canSplit(QSizeF size, QMarginsF safeArea, bool handset)
{
    if (handset) return false;
    const double room = size.width() - safeArea.left() - safeArea.right() - columnWidth(size.width());
    return room >= 440;
}

bool PhoneLayout::keepsSideWhileTyping(QSizeF size, double keyboardHeight)
{
    return size.width() > size.height() && size.height() - keyboardHeight >= 300;
}

} // namespace mobile
