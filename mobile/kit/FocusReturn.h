#pragma once

#include <QPointer>
#include <QWidget>

namespace mobile {

// The keyboard of a surface opened over the window (a sheet, an action sheet, an alert): what had
// it when the surface opened gets it back when the surface closes. Hidden with the keyboard, the
// surface would hand it on to the next widget of the window's chain (a bar button), and what the
// person types then (at the terminal) would go nowhere. Not when the surface moved the person
// elsewhere: the keyboard is outside the surface by then, or what had it is out of sight.
class FocusReturn final {
public:
    // Made before the surface takes the keyboard.
    FocusReturn();

    // Hides the surface and gives the keyboard back when it may.
    void hide(QWidget *surface);

private:
    QPointer<QWidget> _before;
};

} // namespace mobile
