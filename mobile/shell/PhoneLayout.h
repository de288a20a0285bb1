#pragma once

#include <QMarginsF>
#include <QSizeF>

namespace mobile {

// The rules of the phone shell's split layout on a wide screen.
class PhoneLayout final {
public:
    PhoneLayout() = delete;

    // The tab column's width: 320 on screens at least 900 wide, else 280.
    static double columnWidth(double screenWidth);
    // Whether the screen has room for the column and a detail of at least 440 (never on a handset).
    static bool canSplit(QSizeF size, QMarginsF safeArea, bool handset);
    // Whether the tab column may stay while the keyboard is up: a landscape screen keeping at
    // least 300 above the keyboard.
    static bool keepsSideWhileTyping(QSizeF size, double keyboardHeight);
};

} // namespace mobile
